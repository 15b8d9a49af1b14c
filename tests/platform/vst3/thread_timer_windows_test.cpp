// Windows hosts offer no run loop: the module's own timer on the thread that initialised an
// instance runs the work deferred out of host calls. The host here dispatches its messages and
// reads nothing, so only that timer can bring a program change from a block to the host's
// restart; it must leave no window and no window class behind once the instances end.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

#include "host/hosted_plugin.h"
#include "platform/vst3/plugin_instance.h"
#include "platform/vst3/thread_timer.h"
#include "probe_fixture.h"
#include "restart_recorder.h"
#include "windows_ui_thread.h"

namespace vardel::vst3::test {
namespace {

using namespace std::chrono_literals;
using vardel::test::DispatchMessagesUntil;
using vardel::test::MessageWindowsOfClass;
using vardel::test::ModuleHasWindowClass;
using vardel::test::RestartRecorder;

constexpr auto kDeadline = 10s;
const wchar_t* const kClass = ThreadTimer::kWindowClass;

bool ProbeHasWindowClass() { return ModuleHasWindowClass(ProbeModule().SharedObject(), kClass); }

// An instance as a Windows host keeps it: created and initialised on its UI thread, with a
// component handler that only records restarts.
struct Instance {
  Instance() : plugin(ProbeModule()) {
    auto** controller = plugin.Controller();
    Vtbl(controller)->set_component_handler(controller, recorder.Handler());
    plugin.Start(48000, 64, false);
  }
  // The audio thread's block carrying the host's program change.
  void ProgramChangeInABlock(double normalised) {
    plugin.QueueAutomation(kProgramParamId, normalised);
    StereoBuffers in(64), out(64);
    sent = std::chrono::steady_clock::now();
    plugin.Process(in.ptrs, out.ptrs, 2, 64, {});
  }
  bool Restarted(std::size_t times = 1) const { return recorder.Restarts().size() >= times; }

  RestartRecorder recorder;
  host::HostedPlugin plugin;
  std::chrono::steady_clock::time_point sent;
};

TEST(ModuleTimer, AProgramChangeInABlockReachesAHostThatOnlyDispatchesMessages) {
  Instance instance;
  instance.ProgramChangeInABlock(1.0);
  ASSERT_TRUE(DispatchMessagesUntil([&] { return instance.Restarted(); }, kDeadline))
      << "no restart while the host dispatched its messages";
  const auto& restart = instance.recorder.Restarts().front();
  EXPECT_EQ(restart.flags, V3_RESTART_PARAM_VALUES_CHANGED);
  EXPECT_EQ(restart.thread, std::this_thread::get_id());
  const auto ms = std::chrono::duration<double, std::milli>(restart.at - instance.sent).count();
  std::printf("program change in a block to restartComponent: %.1f ms\n", ms);
  RecordProperty("restart_ms", std::to_string(ms));
  // The restore happened before the restart announced it.
  EXPECT_EQ(ProbeFields(instance.plugin)["p0"], "69.687500");
  EXPECT_EQ(instance.plugin.ControllerValue(kProgramParamId), 1.0);
}

// Several instances at once on two UI threads: each restart arrives on the thread that made its
// instance, an instance ending leaves the others' timers running, and the last one ending takes
// the windows and the class with it.
TEST(ModuleTimer, InstancesOnTwoUiThreadsRestartOnTheirOwnAndLeaveNothingBehind) {
  ASSERT_EQ(MessageWindowsOfClass(kClass), 0);
  auto first = std::make_unique<Instance>();
  auto second = std::make_unique<Instance>();

  std::promise<void> otherCreated, otherMayEnd;
  std::shared_future<void> mayEnd = otherMayEnd.get_future().share();
  Instance* other = nullptr;
  std::thread::id otherRestartThread;
  std::thread otherUiThread([&] {
    auto mine = std::make_unique<Instance>();
    other = mine.get();
    otherCreated.set_value();
    DispatchMessagesUntil([&] { return mine->Restarted(); }, kDeadline);
    if (mine->Restarted()) otherRestartThread = mine->recorder.Restarts().front().thread;
    DispatchMessagesUntil([&] { return mayEnd.wait_for(0s) == std::future_status::ready; }, kDeadline);
    mine.reset();
  });
  const std::thread::id otherId = otherUiThread.get_id();
  otherCreated.get_future().wait();
  EXPECT_EQ(MessageWindowsOfClass(kClass), 3);

  // This thread is the audio thread of all three.
  first->ProgramChangeInABlock(0.5);
  second->ProgramChangeInABlock(1.0);
  other->ProgramChangeInABlock(1.0);
  EXPECT_TRUE(DispatchMessagesUntil([&] { return first->Restarted() && second->Restarted(); }, kDeadline));
  for (const Instance* here : {first.get(), second.get()}) {
    if (here->Restarted()) {
      EXPECT_EQ(here->recorder.Restarts().front().thread, std::this_thread::get_id());
    }
  }

  first.reset();
  EXPECT_EQ(MessageWindowsOfClass(kClass), 2);
  EXPECT_TRUE(ProbeHasWindowClass());
  second->ProgramChangeInABlock(0.0);
  EXPECT_TRUE(DispatchMessagesUntil([&] { return second->Restarted(2); }, kDeadline))
      << "an ending instance stopped another's timer";
  second.reset();

  otherMayEnd.set_value();
  otherUiThread.join();
  EXPECT_EQ(otherRestartThread, otherId);
  EXPECT_EQ(MessageWindowsOfClass(kClass), 0);
  EXPECT_FALSE(ProbeHasWindowClass());
}

// Terminate ends the timer with the host's session, before the host lets go of the instance; a
// new initialize starts it again.
TEST(ModuleTimer, TerminateStopsTheTimerAndInitializeStartsItAgain) {
  Instance instance;
  auto** component = instance.plugin.Component();
  ASSERT_EQ(MessageWindowsOfClass(kClass), 1);
  ASSERT_EQ(v3_cpp_obj_terminate(component), kResultOk);
  EXPECT_EQ(MessageWindowsOfClass(kClass), 0);
  EXPECT_FALSE(ProbeHasWindowClass());

  ASSERT_EQ(v3_cpp_obj_initialize(component, nullptr), kResultOk);
  EXPECT_EQ(MessageWindowsOfClass(kClass), 1);
  auto** controller = instance.plugin.Controller();
  Vtbl(controller)->set_component_handler(controller, instance.recorder.Handler());
  instance.ProgramChangeInABlock(1.0);
  EXPECT_TRUE(DispatchMessagesUntil([&] { return instance.Restarted(); }, kDeadline));
}

}  // namespace
}  // namespace vardel::vst3::test
