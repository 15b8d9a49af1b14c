// The Windows module in a host that offers no run loop and reads nothing: it only dispatches its
// UI thread's messages. A program change arriving in a block must still be restored and announced
// with restartComponent on that thread, by the module's own timer, within a few timer periods.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "host/hosted_plugin.h"
#include "platform/vst3/plugin_instance.h"
#include "restart_recorder.h"
#include "windows_ui_thread.h"

namespace vardel::vst3::test {
namespace {

host::Vst3Module& Product() {
  static host::Vst3Module module(VARDEL_PRODUCT_BUNDLE);
  return module;
}

TEST(VardelModuleOnWindows, AProgramChangeInABlockReachesAHostThatOnlyDispatchesMessages) {
  vardel::test::RestartRecorder recorder;
  host::HostedPlugin plugin(Product());
  auto** controller = plugin.Controller();
  ASSERT_EQ(Vtbl(controller)->set_component_handler(controller, recorder.Handler()), kResultOk);
  ASSERT_TRUE(plugin.Start(48000, 512, false));
  int32_t lastProgram = 0;
  for (const auto& p : plugin.Parameters())
    if (p.id == kProgramParamId) lastProgram = p.stepCount;
  ASSERT_GT(lastProgram, 0);

  std::vector<float> left(512), right(512);
  float* buffers[2] = {left.data(), right.data()};
  plugin.QueueAutomation(kProgramParamId, 1.0 / lastProgram);
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(plugin.Process(buffers, buffers, 2, 512, {}), kResultOk);

  ASSERT_TRUE(
      vardel::test::DispatchMessagesUntil([&] { return !recorder.Restarts().empty(); }, std::chrono::seconds(10)))
      << "no restart while the host dispatched its messages";
  const auto& restart = recorder.Restarts().front();
  EXPECT_EQ(restart.flags & V3_RESTART_PARAM_VALUES_CHANGED, V3_RESTART_PARAM_VALUES_CHANGED);
  EXPECT_EQ(restart.thread, std::this_thread::get_id());
  const double ms = std::chrono::duration<double, std::milli>(restart.at - sent).count();
  std::printf("program change in a block to restartComponent: %.1f ms\n", ms);
  RecordProperty("restart_ms", std::to_string(ms));
  EXPECT_EQ(plugin.TextFromNormalised(kProgramParamId, plugin.ControllerValue(kProgramParamId)),
            plugin.TextFromNormalised(kProgramParamId, 1.0 / lastProgram));
}

}  // namespace
}  // namespace vardel::vst3::test
