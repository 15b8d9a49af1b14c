// "From Play to Stop" through the bundle, with a host that reports its transport as Ardour 7 does:
// a locate during playback (Home, a click on the timeline) reports about 60 ms of blocks as not
// playing before the transport rolls on; a stop reports not playing from then on. Learning ends
// only at a stop that lasts, and only after a pass that played sound.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/band_report.h"
#include "host/hosted_plugin.h"
#include "host/vst3_module.h"
#include "speech_over_resonances.h"

namespace vardel::host::test {
namespace {

constexpr double kRate = 48000.0;

host::Vst3Module& Product() {
  static host::Vst3Module module(VARDEL_PRODUCT_BUNDLE);
  return module;
}

// What the host does for a while, and whether learning is complete afterwards.
struct Step {
  enum Kind { kPlaySound, kPlaySilence, kStoppedSilence, kNoCalls } kind;
  double seconds;  // 0 where `blocks` counts instead
  int blocks;
  bool learnedAfter;
};

struct Case {
  const char* name;
  int block;
  std::vector<Step> steps;
};

// Ardour 7.3, Dummy backend at 48 kHz, a locate requested while rolling: 3 blocks of 1024 frames,
// or 11 of 256, not playing.
const Case kCases[] = {
    {"a silent pass leaves learning open for the next pass over material",
     1024,
     {{Step::kPlaySilence, 2.0, 0, false},
      {Step::kStoppedSilence, 1.0, 0, false},
      {Step::kPlaySound, 3.0, 0, false},
      {Step::kStoppedSilence, 1.0, 0, true}}},
    {"a locate with 1024-frame blocks leaves learning open until the real stop",
     1024,
     {{Step::kPlaySound, 3.0, 0, false},
      {Step::kStoppedSilence, 0.0, 3, false},
      {Step::kPlaySound, 2.0, 0, false},
      {Step::kStoppedSilence, 0.0, 3, false},
      {Step::kPlaySound, 1.0, 0, false},
      {Step::kStoppedSilence, 1.0, 0, true}}},
    {"a locate with 256-frame blocks leaves learning open until the real stop",
     256,
     {{Step::kPlaySound, 3.0, 0, false},
      {Step::kStoppedSilence, 0.0, 11, false},
      {Step::kPlaySound, 2.0, 0, false},
      {Step::kStoppedSilence, 1.0, 0, true}}},
    {"a host that processes nothing while stopped ends learning at its next block",
     512,
     {{Step::kPlaySound, 3.0, 0, false},
      {Step::kStoppedSilence, 0.0, 1, false},
      {Step::kNoCalls, 0.8, 0, false},
      {Step::kPlaySound, 0.0, 1, true}}},
};

std::string StepName(const Step& step) {
  const char* names[] = {"playing sound", "playing silence", "stopped", "no process calls"};
  char length[32];
  if (step.blocks > 0) std::snprintf(length, sizeof length, "%d blocks", step.blocks);
  else std::snprintf(length, sizeof length, "%.1f s", step.seconds);
  return std::string(names[step.kind]) + " for " + length;
}

TEST(FromPlayToStop, EndsOnlyAtAStopThatLastsAfterAPassOverSound) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HostedPlugin plugin(Product(), "Ardour");
    ASSERT_TRUE(plugin.SetChannels(2));
    ASSERT_TRUE(plugin.Start(kRate, c.block, false));
    const auto learnMode = plugin.FindParameter("Learn mode");
    ASSERT_TRUE(learnMode);
    plugin.QueueChange(*learnMode, plugin.NormalisedFromText(*learnMode, "From Play to Stop").value());
    ASSERT_EQ(plugin.Flush(), 0);

    vardel::test::SpeechOverResonances material(kRate, {700.0, 1250.0, 2900.0, 4700.0}, 7);
    const auto n = static_cast<std::size_t>(c.block);
    std::vector<float> left(n), right(n), outLeft(n), outRight(n);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    std::optional<LearnedState> learned;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(StepName(step));
      if (step.kind == Step::kNoCalls) {
        std::this_thread::sleep_for(std::chrono::duration<double>(step.seconds));
      } else {
        const int blocks = step.blocks > 0 ? step.blocks : static_cast<int>(step.seconds * kRate / c.block);
        for (int b = 0; b < blocks; ++b) {
          for (std::size_t i = 0; i < n; ++i)
            left[i] = right[i] = step.kind == Step::kPlaySound ? static_cast<float>(material.Next()) : 0.0f;
          BlockOptions options;
          options.playing = step.kind != Step::kStoppedSilence;
          ASSERT_EQ(plugin.Process(in, out, 2, c.block, options), 0);
        }
      }
      learned = ReadLearnedState(plugin.SaveState().value());
      ASSERT_TRUE(learned);
      EXPECT_EQ(learned->learningComplete, step.learnedAfter) << "learning complete";
    }
    // The pass over material learned its resonances.
    ASSERT_TRUE(learned && learned->learningComplete);
    EXPECT_FALSE(learned->bands.empty());
  }
}

}  // namespace
}  // namespace vardel::host::test
