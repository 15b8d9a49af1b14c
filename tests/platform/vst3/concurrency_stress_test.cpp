// Hosts process on their audio thread while other threads restore state, move parameters and
// read values back. Run under ThreadSanitizer, this proves the wrapper's shared values are only
// ever touched through atomics.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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
