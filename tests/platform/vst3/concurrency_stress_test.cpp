// Hosts process on their audio thread while other threads restore state, move parameters and
// read values back. Run under ThreadSanitizer, this proves the wrapper's shared values are only
// ever touched through atomics.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/vst3/plugin_instance.h"
#include "probe_fixture.h"

namespace vardel::vst3::test {
namespace {

TEST(Vst3Concurrency, StateRestoreAndParameterMovesDuringProcessing) {
  host::HostedPlugin source(ProbeModule());
  source.QueueChange(kHostBypassParamId, 1.0);
  ASSERT_TRUE(source.Start(48000, 64, false));
  ASSERT_EQ(source.Flush(), kResultOk);
  const auto bypassedState = source.SaveState().value();

  host::HostedPlugin plugin(ProbeModule());
  ASSERT_TRUE(plugin.Start(48000, 64, false));
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    StereoBuffers in(64, 0.5), out(64);
    while (!stop.load()) {
      ASSERT_EQ(plugin.Process(in.ptrs, out.ptrs, 2, 64, {.playing = true}), kResultOk);
      // Whatever the other threads did, each sample is either bypassed or scaled whole.
      ASSERT_TRUE(out.left[10] == 0.5f || (out.left[10] >= 0.0f && out.left[10] <= 0.5f));
      blocks.fetch_add(1);
    }
  });
  // A host's UI thread moving a control through the controller.
  std::thread ui([&] {
    auto** ctrl = plugin.Controller();
    for (int i = 0; !stop.load(); ++i) {
      Vtbl(ctrl)->set_parameter_normalised(ctrl, 0, (i % 100) / 100.0);
      (void)Vtbl(ctrl)->get_parameter_normalised(ctrl, kHostBypassParamId);
    }
  });
  for (int i = 0; i < 200; ++i) {
    host::MemoryStream stream(bypassedState, 7);
    ASSERT_EQ(Vtbl(plugin.Component())->set_state(plugin.Component(), stream.AsStream()), kResultOk);
  }
  while (blocks.load() < 200) std::this_thread::yield();
  stop.store(true);
  audio.join();
  ui.join();
  EXPECT_EQ(plugin.ControllerValue(kHostBypassParamId), 1.0);
}

// The product: its state restore is ordered against blocks by the plug-in itself.
TEST(Vst3Concurrency, ProductStateRestoreWhileTheHostProcesses) {
  static host::Vst3Module product(VARDEL_PRODUCT_BUNDLE);
#if !defined(_WIN32)  // the Windows suite runs in a Wine prefix made for the run
  const auto dir = std::filesystem::temp_directory_path() / "vardel-vst3-stress-test";
  std::filesystem::create_directories(dir);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
#endif
  host::HostedPlugin source(product);
  ASSERT_TRUE(source.Start(48000, 128, false));
  source.QueueChange(0, 0.9);
  ASSERT_EQ(source.Flush(), kResultOk);
  const auto saved = source.SaveState().value();

  host::HostedPlugin plugin(product);
  ASSERT_TRUE(plugin.Start(48000, 128, false));
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<float> l(128), r(128);
    for (int i = 0; !stop.load(); ++i) {
      for (int k = 0; k < 128; ++k) l[k] = r[k] = static_cast<float>(0.3 * std::sin(0.1 * (i * 128 + k)));
      float* io[2] = {l.data(), r.data()};
      ASSERT_EQ(plugin.Process(io, io, 2, 128, {.playing = true}), kResultOk);
    }
  });
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(plugin.LoadState(saved, 64));
  stop.store(true);
  audio.join();
  EXPECT_DOUBLE_EQ(plugin.ControllerValue(0), 0.9);
}

TEST(Vst3Concurrency, ProcessingMovesBetweenThreads) {
  host::HostedPlugin plugin(ProbeModule());
  ASSERT_TRUE(plugin.Start(44100, 128, true));
  for (int t = 0; t < 8; ++t) {
    std::thread worker([&] {
      std::vector<double> l(128, 1.0), r(128, 1.0);
      double* io[2] = {l.data(), r.data()};
      ASSERT_EQ(plugin.Process(io, io, 2, 128, {}), kResultOk);
      EXPECT_EQ(l[127], 0.5);
    });
    worker.join();
  }
}

}  // namespace
}  // namespace vardel::vst3::test
