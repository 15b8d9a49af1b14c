// TEMPORARY stand-in for the plug-in class until the core branch lands; replaced on merge.
#include "plugin/vardel_orvanthe.h"

namespace vardel {

namespace {
PluginConfig StubConfig() {
  PluginConfig c;
  c.paramCount = 6;
  c.presetCount = 14;
  c.channelLayouts = "1-1 2-2";
  return c;
}
}  // namespace

// The constructor sets up all six parameters, the peak finder and the bands. Each band starts as a
// disabled peak filter with 0 gain and Q 1, built for the current sample rate.
VardelOrvanthe::VardelOrvanthe(const InstanceInfo& info) : PluginBase(StubConfig(), info) {
  GetParam(kParamBypass)->InitBool("Bypass", false);
  GetParam(kParamDelta)->InitBool("Delta", false);
  GetParam(kParamEffectAmount)->InitPercentage("Effect amount", 50.0, 0.0, 100.0);
  GetParam(kParamLearnMode)->InitEnum("Learn mode", 0, {"Auto", "From Play to Stop"});
  // The lower limit tops out at 1000 and the upper limit starts at 1000, so any in-range pair
  // keeps lower ≤ upper.
  GetParam(kParamLowerLimit)->InitFrequency("Lower Limit", 20.0, 20.0, 1000.0, 0.1);
  GetParam(kParamUpperLimit)->InitFrequency("Upper Limit", 20000.0, 1000.0, 20000.0, 0.1);
  peakFinder = std::make_unique<SpectrumPeakFinder>(kAnalysisBinCount);
  peakFinder->SetHarmonicCount(60);
  for (auto& b : bands) {
    b = std::make_unique<eqBand>();
    b->SetFilterType(kPeak);
    // The sample rate is truncated to an integer here, so 44100.0 becomes 44100.
    b->RebuildForSampleRate(static_cast<std::int32_t>(GetSampleRate()));
    b->SetBandGain(0.0);
    b->SetBandQ(1.0);
    b->SetBandEnabled(false);
  }
}

VardelOrvanthe::~VardelOrvanthe() = default;

}  // namespace vardel
