#include <gtest/gtest.h>

#include <algorithm>

#include "plugin/vardel_orvanthe.h"
#include "settings_sandbox.h"
#include "vardel_orvanthe_test_access.h"

namespace vardel {
namespace {

bool AllZero(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; });
}

TEST(AnalysisState, NewInstanceHoldsDisabledBellsAndSilentBuffers) {
  test::SettingsSandbox sandbox;
  auto plugin = NewPluginInstance(InstanceInfo{});
  VardelOrvantheTestAccess state(*plugin);
  for (std::size_t i = 0; i < kBandCount; ++i) {
    SCOPED_TRACE(i);
    const eqBand& band = state.band(i);
    EXPECT_EQ(band.GetFilterType(), kPeak);
    EXPECT_FALSE(band.IsBandEnabled());
    EXPECT_EQ(band.GetBandGain(), 0.0);
    EXPECT_EQ(band.GetBandQ(), 1.0);
    EXPECT_EQ(band.GetBandFrequency(), 1000);
    EXPECT_EQ(band.GetBandSampleRate(), 48000);
    EXPECT_EQ(band.MagnitudeAt(1000.0), 1.0);  // a disabled band passes audio unchanged
    EXPECT_EQ(state.learnedGain(i), 0.0);
  }
  for (const auto* history : {&state.inputHistory(), &state.outputHistory()}) {
    EXPECT_EQ(history->size(), 8192u);
    EXPECT_TRUE(AllZero(*history));
  }
  EXPECT_EQ(state.inputSpectrum().size(), 4096u);
  EXPECT_EQ(state.outputSpectrum().size(), 4096u);
  EXPECT_TRUE(AllZero(state.inputSpectrum()) && AllZero(state.outputSpectrum()));
  EXPECT_EQ(state.inputFftBuffer().size(), 4096u);  // 8192 real samples as pairs
  EXPECT_EQ(state.outputFftBuffer().size(), 4096u);
  EXPECT_TRUE(state.dryBuffers()[0].empty() && state.dryBuffers()[1].empty());
  ASSERT_NE(state.peakFinder(), nullptr);
  EXPECT_EQ(state.peakFinder()->BinCount(), 4096);
  EXPECT_EQ(state.peakFinder()->HarmonicCount(), 60);
  EXPECT_TRUE(state.peakFinder()->Peaks().empty());
}

}  // namespace
}  // namespace vardel
