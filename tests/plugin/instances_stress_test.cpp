// Several instances at once, as on the tracks of one DAW session: each instance's audio thread
// learns while the transport plays and filters with its learned bands once it stops, while one UI
// thread moves "Effect amount" on every instance (so the bands glide) and restarts their learning.
// Nothing orders the instances against each other, and within an instance only its processing
// lock orders the two threads: run under ThreadSanitizer, any band state touched by two threads
// without that order, or anything the instances share unordered, is reported as a race.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "editor/message_tags.h"
#include "plugin/vardel_orvanthe.h"
#include "resonant_noise.h"
#include "settings_sandbox.h"

namespace vardel {
namespace {

constexpr int kInstances = 4;
constexpr int kFrames = 512;
// One cycle of an instance's transport: learning while it plays, then the learned bands filter
// once the stop has lasted long enough to end learning (kStopSettleSeconds, 47 blocks).
constexpr long kPlayingBlocks = 60;
constexpr long kCycleBlocks = 120;
// A restart lands at most this often per instance: more than a whole cycle after any restart,
// so that every instance keeps completing learning between restarts.
constexpr long kBlocksBetweenRestarts = 2 * kCycleBlocks + 10;
// What each instance must have gone through before the run ends.
constexpr long kWantedGlidingCycles = 3;
constexpr long kWantedRestarts = 3;

struct Track {
  explicit Track(int index)
      : source(48000.0, {900.0 + 300.0 * index, 2500.0 + 700.0 * index, 6100.0 + 500.0 * index},
               static_cast<std::uint32_t>(77 + index), 150.0, 0.2, 0.9995) {
    plugin.SetChannelConnections(2, 2);
    plugin.SetSampleRate(48000.0);
    plugin.SetBlockSize(kFrames);
    plugin.ResetProcessing();
    plugin.GetParam(kParamLearnMode)->Set(kLearnModeFromPlayToStop);
    plugin.HandleParamChange(kParamLearnMode, kChangeFromHost, -1);
  }

  // The audio thread: learning and gliding cycles until told to stop.
  void Run(const std::atomic<bool>& stop) {
    std::vector<double> left(kFrames), right(kFrames), outLeft(kFrames), outRight(kFrames);
    double* inputs[2] = {left.data(), right.data()};
    double* outputs[2] = {outLeft.data(), outRight.data()};
    for (long n = 0; !stop.load(std::memory_order_relaxed); ++n) {
      const long phase = n % kCycleBlocks;
      plugin.SetTransportPlaying(phase < kPlayingBlocks);
      source.Fill(left.data(), kFrames);
      for (std::size_t i = 0; i < right.size(); ++i) right[i] = 0.5 * left[i];
      plugin.ProcessAudioBlock(inputs, outputs, kFrames);
      blocks.store(n + 1, std::memory_order_release);
      if (phase == kCycleBlocks - 1) {
        // The stopped part of the cycle filtered with learned bands while "Effect amount" moved,
        // unless a restart came in between.
        const LearnedStateSnapshot s = plugin.TakeLearnedStateSnapshot();
        bool anyBand = false;
        for (const LearnedBand& b : s.bands) anyBand = anyBand || b.enabled;
        if (s.filtersSetup && anyBand) glidingCycles.fetch_add(1, std::memory_order_relaxed);
      }
    }
  }

  test::ResonantNoise source;
  VardelOrvanthe plugin{InstanceInfo{}};
  std::atomic<long> blocks{0};
  std::atomic<long> glidingCycles{0};
  long restarts = 0;  // UI thread only
  long blocksAtLastRestart = 0;
};

TEST(InstancesStress, UiMovesEffectAmountAndRestartsLearningWhileEveryInstanceLearnsAndGlides) {
  const unsigned seed = 2323;
  std::printf("seed %u\n", seed);
  test::SettingsSandbox sandbox;
  std::array<std::unique_ptr<Track>, kInstances> tracks;
  for (int i = 0; i < kInstances; ++i) tracks[static_cast<std::size_t>(i)] = std::make_unique<Track>(i);

  std::atomic<bool> stop{false};
  std::vector<std::thread> audio;
  for (auto& track : tracks) audio.emplace_back([&track, &stop] { track->Run(stop); });

  // The UI thread of the host: one for every instance, as in a DAW.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<long> jitter(0, kCycleBlocks - 1);
  const auto done = [&] {
    for (const auto& t : tracks) {
      if (t->glidingCycles.load() < kWantedGlidingCycles || t->restarts < kWantedRestarts) return false;
    }
    return true;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    for (auto& t : tracks) {
      t->plugin.SetParameterValueFromEditor(kParamEffectAmount, unit(random));
      const long blocks = t->blocks.load(std::memory_order_acquire);
      // Restarts land anywhere in a cycle: while learning, at the stop, while gliding.
      if (blocks - t->blocksAtLastRestart >= kBlocksBetweenRestarts + jitter(random)) {
        t->plugin.HandleEditorMessage(kMsgTagRestartLearning, -1, 2, "{}");
        t->blocksAtLastRestart = blocks;
        ++t->restarts;
      }
    }
    std::this_thread::yield();
  }
  stop.store(true);
  for (std::thread& t : audio) t.join();
  ASSERT_TRUE(done()) << "not every instance learned, glided and restarted within the deadline";

  for (int i = 0; i < kInstances; ++i) {
    SCOPED_TRACE("instance " + std::to_string(i));
    VardelOrvanthe& plugin = tracks[static_cast<std::size_t>(i)]->plugin;
    // The last "Effect amount" reached every band whole: each learned cut is scaled by it.
    const double amount = plugin.GetParam(kParamEffectAmount)->Value() / 100.0;
    const LearnedStateSnapshot s = plugin.TakeLearnedStateSnapshot();
    for (const LearnedBand& b : s.bands) {
      ASSERT_TRUE(std::isfinite(b.q) && std::isfinite(b.gainDb) && std::isfinite(b.learnedGain));
      EXPECT_LE(b.learnedGain, 0.0);
      EXPECT_GE(b.learnedGain, kMaxLearnedCutDb - 1e-9);
      if (b.enabled && b.learnedGain < 0.0) {
        EXPECT_DOUBLE_EQ(b.gainDb, b.learnedGain * amount);
      }
    }
    std::vector<double> left(kFrames, 0.1), right(kFrames, -0.1), outLeft(kFrames), outRight(kFrames);
    double* inputs[2] = {left.data(), right.data()};
    double* outputs[2] = {outLeft.data(), outRight.data()};
    plugin.ProcessAudioBlock(inputs, outputs, kFrames);
    for (std::size_t f = 0; f < outLeft.size(); ++f) {
      ASSERT_TRUE(std::isfinite(outLeft[f]) && std::isfinite(outRight[f]));
    }
  }
}

}  // namespace
}  // namespace vardel
