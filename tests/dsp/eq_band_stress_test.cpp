// Bands driven from several threads the way the plug-in drives them: the audio thread filters
// while the UI thread reads the same bands' magnitudes, and other instances' bands are rebuilt
// and re-applied at the same time under the shared update lock. Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/eq_band.h"

namespace vardel {
namespace {

std::vector<std::unique_ptr<eqBand>> MakeBands(int count) {
  std::vector<std::unique_ptr<eqBand>> bands;
  for (int i = 0; i < count; ++i) {
    auto b = std::make_unique<eqBand>();
    b->SetFilterType(kPeak);
    b->RebuildForSampleRate(48000);
    b->SetBandFrequency(200 + 700 * i);
    b->SetBandQ(2);
    b->SetBandGain(-6);
    b->SetBandEnabled(true);
    bands.push_back(std::move(b));
  }
  return bands;
}

TEST(EqBandStress, FilteringReadingAndReapplyingAcrossThreads) {
  auto processed = MakeBands(8);  // one instance: filtered and read at the same time
  auto other = MakeBands(8);      // another instance: being set up and re-applied meanwhile
  std::atomic<bool> stop{false};
  constexpr int kBlocks = 2000;

  std::thread audio([&] {
    std::vector<double> left(256, 0.25), right(256, -0.25);
    double* channels[2] = {left.data(), right.data()};
    for (int block = 0; block < kBlocks; ++block) {
      for (auto& b : processed) b->FilterBlock(channels, 256);
    }
    stop = true;
  });
  std::thread ui([&] {
    double sink = 0;
    while (!stop) {
      for (auto& b : processed) sink += b->MagnitudeAt(1000);
    }
    EXPECT_GT(sink, 0);
  });
  std::thread host([&] {
    std::vector<double> mono(64, 0.1);
    double* channels[2] = {mono.data(), mono.data()};
    for (int round = 0; !stop; ++round) {
      for (auto& b : other) {
        b->SetBandGain(-3 - round % 7);
        b->SetBandQ(1 + round % 3);
        b->SetBandFrequency(100 + 10 * (round % 50));
        b->SetBandChannelCount(1);
        b->FilterBlock(channels, 64);
        if (round % 20 == 0) b->RebuildForSampleRate(round % 40 == 0 ? 44100 : 48000);
      }
    }
  });
  audio.join();
  ui.join();
  host.join();
}

}  // namespace
}  // namespace vardel
