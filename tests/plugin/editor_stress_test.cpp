// The editor's traffic against running blocks: the audio thread processes, the UI thread ticks
// spectrum frames into a web view and plays the page (controls, presets, user presets, new
// learnings), a host thread saves and restores state. Under ThreadSanitizer any unordered access
// between the editor's work and a block is reported as a race.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/message_tags.h"
#include "page_session.h"
#include "resonant_noise.h"

namespace vardel {
namespace {

TEST(EditorStress, FramesAndPageMessagesWhileBlocksRun) {
  const unsigned seed = 90210;
  std::printf("seed %u\n", seed);

  test::PageSession session;
  VardelOrvanthe& plugin = *session.plugin;
  plugin.SetChannelConnections(2, 2);
  plugin.SetSampleRate(44100.0);
  plugin.SetBlockSize(256);
  plugin.ResetProcessing();

  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};

  std::thread audio([&] {
    test::ResonantNoise source(44100.0, {900.0, 2500.0, 6100.0}, seed);
    std::vector<double> in0(256), in1(256), out0(256), out1(256);
    long n = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      source.Fill(in0.data(), 256);
      in1 = in0;
      double* inputs[2] = {in0.data(), in1.data()};
      double* outputs[2] = {out0.data(), out1.data()};
      plugin.ProcessAudioBlock(inputs, outputs, 256);
      blocks.store(++n, std::memory_order_relaxed);
    }
  });

  std::thread host([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      IByteChunk chunk;
      plugin.WriteStateChunk(chunk);
      plugin.ReadStateChunk(chunk, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });

  // The UI thread is this one: the web view and the page live here.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  long frames = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int tick = 0; std::chrono::steady_clock::now() < end; ++tick) {
    session.view.ClearScripts();
    plugin.OnIdleTick();
    for (const auto& frame : session.TakeTaggedMessages(kMsgTagSpectrumFrame)) {
      const auto document = nlohmann::json::parse(frame.text);
      ASSERT_EQ(document.at("in").size(), 256u);
      ++frames;
    }
    session.view.PostMessage(R"({"msg":"SPVFUI","paramIdx":0,"value":)" + std::to_string(unit(random)) + "}");
    switch (tick % 40) {
      case 5: session.PostTagged(kMsgTagRestartLearning, "{}"); break;
      case 10: session.PostTagged(kMsgTagLoadFactoryPreset, "Drums Room"); break;
      case 15: session.PostTagged(kMsgTagSaveUserPreset, "Stress"); break;
      case 20: session.PostTagged(kMsgTagLoadUserPreset, "Stress"); break;
      case 25: session.PostTagged(kMsgTagLoadFactoryPreset, "Empty"); break;
      case 30: session.view.ReportReady(); session.view.CompleteLoad(); break;
      default: break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop.store(true);
  audio.join();
  host.join();
  std::printf("%ld blocks, %ld frames\n", blocks.load(), frames);
  // Both sides made progress (slow sanitizer builds included).
  EXPECT_GT(blocks.load(), 20);
  EXPECT_GT(frames, 10);
}

}  // namespace
}  // namespace vardel
