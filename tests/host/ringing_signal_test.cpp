// The editor demo's signal through VardelOrvanthe itself, as vardel-editor-demo plays it (48 kHz,
// stereo, 512-frame blocks, the transport running, "Auto"): learning spares the tone and cuts
// every resonance the signal plants between its harmonics.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "host/band_report.h"
#include "host/hosted_plugin.h"
#include "host/ringing_signal.h"
#include "host/vst3_module.h"

namespace vardel::host::test {
namespace {

constexpr double kSampleRate = 48000.0;
constexpr int32_t kBlock = 512;
constexpr double kBinHz = kSampleRate / 8192.0;

// Plays the signal until the plug-in says learning is complete, or for at most a minute of audio.
std::optional<LearnedState> LearnFromRingingSignal() {
  Vst3Module module(VARDEL_PRODUCT_BUNDLE);
  HostedPlugin plugin(module, "vardel-editor-demo");
  if (!plugin.SetChannels(2) || !plugin.Start(kSampleRate, kBlock, false)) return std::nullopt;
  RingingSignal signal(kSampleRate);
  std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
  float* in[2] = {left.data(), right.data()};
  float* out[2] = {outLeft.data(), outRight.data()};
  BlockOptions options;
  options.playing = true;
  std::optional<LearnedState> learned;
  const auto blocksPerSecond = static_cast<int>(kSampleRate / kBlock);
  for (int block = 1; block <= 60 * blocksPerSecond; ++block) {
    for (std::size_t i = 0; i < kBlock; ++i) left[i] = right[i] = static_cast<float>(signal.Next());
    if (plugin.Process(in, out, 2, kBlock, options) != 0) return std::nullopt;
    if (block % blocksPerSecond != 0) continue;
    const auto state = plugin.SaveState();
    learned = state ? ReadLearnedState(*state) : std::nullopt;
    if (learned && learned->learningComplete) break;
  }
  plugin.Stop();
  return learned;
}

TEST(RingingSignal, LearningSparesTheToneAndCutsEveryPlantedResonance) {
  const RingingSignal signal(kSampleRate);
  const auto learned = LearnFromRingingSignal();
  ASSERT_TRUE(learned.has_value());
  ASSERT_TRUE(learned->learningComplete);
  for (const LearnedBand& band : learned->bands)
    std::printf("learned band %8.1f Hz  Q %6.1f  %6.1f dB\n", band.frequency, band.q, band.learnedCut);

  for (const double hz : RingingSignal::kResonanceHz) {
    bool cut = false;
    for (const LearnedBand& band : learned->bands)
      cut |= std::abs(band.frequency - hz) <= 2.0 * kBinHz && band.learnedCut < 0.0;
    EXPECT_TRUE(cut) << "no cut at the resonance at " << hz << " Hz";
  }
  // The tone itself: no band on its fundamental or any harmonic it plays.
  for (const LearnedBand& band : learned->bands) {
    const double harmonic = std::round(band.frequency / signal.FundamentalHz());
    if (harmonic < 1.0 || harmonic > RingingSignal::kHarmonics) continue;
    EXPECT_GT(std::abs(band.frequency - harmonic * signal.FundamentalHz()), kBinHz)
        << "a cut at " << band.frequency << " Hz, on harmonic " << harmonic << " of the tone";
  }
}

}  // namespace
}  // namespace vardel::host::test
