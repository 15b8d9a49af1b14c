// Three threads on one instance, as a host and the editor drive it: the audio thread processes
// blocks of awkward sizes, the UI thread ticks spectrum frames, evaluates the cut curve, moves
// parameters and restarts learning, and a host thread saves, restores and re-prepares. Run under
// ThreadSanitizer: any unordered access to what a block uses is reported as a race.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "editor/message_tags.h"
#include "platform/webview/recording_web_view.h"
#include "plugin/cut_curve_evaluator.h"
#include "plugin/vardel_orvanthe.h"
#include "resonant_noise.h"
#include "settings_sandbox.h"

namespace vardel {
namespace {

TEST(ProcessStress, BlocksFramesStateAndPageChangesFromThreeThreads) {
  const unsigned seed = 5150;
  std::printf("seed %u\n", seed);

  test::SettingsSandbox sandbox;
  VardelOrvanthe plugin{InstanceInfo{}};
  plugin.SetChannelConnections(2, 2);
  plugin.SetSampleRate(48000.0);
  plugin.SetBlockSize(256);
  plugin.ResetProcessing();
  // An open editor: every tick builds a whole frame, cut curve included.
  webview::RecordingWebView view;
  plugin.AttachWebView(&view);

  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};

  std::thread audio([&] {
    std::mt19937 random(seed);
    test::ResonantNoise source(48000.0, {1234.0, 3456.0, 7890.0}, seed);
    // 0 and 1 frames, primes, and blocks larger than the announced maximum.
    constexpr std::array<int, 9> kFrames = {0, 1, 7, 64, 85, 256, 257, 511, 1024};
    std::vector<double> in0(1024), in1(1024), out0(1024), out1(1024);
    long n = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      const int frames = kFrames[random() % kFrames.size()];
      source.Fill(in0.data(), frames);
      for (int i = 0; i < frames; ++i) in1[static_cast<std::size_t>(i)] = -in0[static_cast<std::size_t>(i)];
      if (frames > 3 && random() % 97 == 0) in0[2] = std::nan("");
      if (n % 300 == 0) plugin.SetTransportPlaying(!plugin.IsTransportPlaying());
      double* inputs[2] = {in0.data(), in1.data()};
      double* outputs[2] = {out0.data(), out1.data()};
      plugin.ProcessAudioBlock(inputs, outputs, frames);
      blocks.store(++n, std::memory_order_relaxed);
    }
  });

  std::thread ui([&] {
    std::mt19937 random(seed + 1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    CutCurveEvaluator evaluator;
    std::array<double, 64> hz{}, magnitudes{};
    for (std::size_t i = 0; i < hz.size(); ++i) hz[i] = 20.0 * std::pow(1000.0, double(i) / 63.0);
    int tick = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      plugin.OnIdleTick();
      view.ClearScripts();
      const LearnedStateSnapshot snapshot = plugin.TakeLearnedStateSnapshot();
      evaluator.Evaluate(snapshot, hz.data(), static_cast<int>(hz.size()), magnitudes.data());
      // A page moves "Effect amount", "Delta" (rarely on), "Learn mode" and the limits.
      plugin.SetParameterValueFromEditor(kParamEffectAmount, unit(random));
      plugin.SetParameterValueFromEditor(kParamDelta, tick % 40 == 0 ? 1.0 : 0.0);
      plugin.SetParameterValueFromEditor(kParamLearnMode, tick % 100 < 50 ? 0.0 : 1.0);
      plugin.SetParameterValueFromEditor(kParamLowerLimit, unit(random) * 0.3);
      if (++tick % 25 == 0) plugin.HandleEditorMessage(kMsgTagRestartLearning, -1, 2, "{}");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  std::thread host([&] {
    int round = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      IByteChunk chunk;
      plugin.WriteStateChunk(chunk);
      plugin.ReadStateChunk(chunk, 0);
      if (++round % 50 == 0) {
        // A host re-preparing while the transport runs (not done by hosts, but must stay safe).
        plugin.SetBlockSize(round % 100 == 0 ? 128 : 256);
        plugin.ResetProcessing();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  std::this_thread::sleep_for(std::chrono::seconds(3));
  stop.store(true);
  audio.join();
  ui.join();
  host.join();
  std::printf("%ld blocks processed\n", blocks.load());
  ASSERT_GT(blocks.load(), 100);
  plugin.DetachWebView();

  // The instance is whole: its learned state obeys its invariants and it still processes cleanly.
  const LearnedStateSnapshot s = plugin.TakeLearnedStateSnapshot();
  EXPECT_TRUE(!s.filtersSetup || s.learningComplete);
  for (const LearnedBand& b : s.bands) {
    EXPECT_TRUE(std::isfinite(b.q) && std::isfinite(b.gainDb) && std::isfinite(b.learnedGain));
    EXPECT_LE(b.learnedGain, 0.0);
    EXPECT_GE(b.learnedGain, kMaxLearnedCutDb - 1e-9);
    if (b.enabled) {
      EXPECT_GT(b.frequency, 0);
      EXPECT_LT(b.frequency, 24000);
    }
  }
  std::vector<double> in0(256, 0.1), in1(256, -0.1), out0(256), out1(256);
  double* inputs[2] = {in0.data(), in1.data()};
  double* outputs[2] = {out0.data(), out1.data()};
  plugin.ProcessAudioBlock(inputs, outputs, 256);
  for (int i = 0; i < 256; ++i) {
    ASSERT_TRUE(std::isfinite(out0[static_cast<std::size_t>(i)]) && std::isfinite(out1[static_cast<std::size_t>(i)]));
  }
}

}  // namespace
}  // namespace vardel
