// Windows hosts offer no run loop: the module's own timer on the thread that initialised an
// instance runs the work deferred out of host calls. The host here dispatches its messages and
// reads nothing, so only that timer can bring a program change from a block to the host's
// restart; it must leave no window and no window class behind once the instances end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <string>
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
using vardel::test::UiThread;

constexpr auto kDeadline = 10s;
const wchar_t* const kClass = ThreadTimer::kWindowClass;

bool ProbeHasWindowClass() { return ModuleHasWindowClass(ProbeModule().SharedObject(), kClass); }

// A host's component handler that does something of its own in the plug-in's restart.
class RestartReaction {
public:
  explicit RestartReaction(std::function<void()> react) : react_(std::move(react)) {}
  v3_component_handler** Handler() { return reinterpret_cast<v3_component_handler**>(&face_); }

private:
  struct Face {
    const void* vtbl;
    RestartReaction* owner;
  };
  static v3_result V3_API Query(void*, const v3_tuid, void** obj) {
    *obj = nullptr;
    return kResultNoInterface;
  }
  static uint32_t V3_API Ref(void*) { return 1; }
  static v3_result V3_API Edit(void*, v3_param_id) { return kResultOk; }
  static v3_result V3_API Perform(void*, v3_param_id, double) { return kResultOk; }
  static v3_result V3_API OnRestart(void* self, int32_t) {
    static_cast<Face*>(self)->owner->react_();
    return kResultOk;
  }
  struct HandlerVtbl : v3_funknown {
    v3_component_handler handler;
  };
  static constexpr HandlerVtbl kVtbl{{Query, Ref, Ref}, {Edit, Perform, Edit, OnRestart}};

  std::function<void()> react_;
  Face face_{&kVtbl, this};
};

// An instance as a Windows host keeps it: created and initialised on its UI thread, with a
// component handler that only records restarts unless given another.
struct Instance {
  explicit Instance(v3_component_handler** handler = nullptr) : plugin(ProbeModule()) {
    auto** controller = plugin.Controller();
    Vtbl(controller)->set_component_handler(controller, handler != nullptr ? handler : recorder.Handler());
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

// Waits for what another thread does, dispatching this thread's messages meanwhile.
bool Eventually(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (!DispatchMessagesUntil(done, 10ms))
    if (std::chrono::steady_clock::now() > end) return false;
  return true;
}

// A timer ticks on the thread it started on: whether one made there runs.
bool ATimerRunsOn(UiThread* thread) {
  bool restarted = false;
  auto run = [&](const std::function<void()>& call) { thread != nullptr ? thread->Run(call) : call(); };
  std::unique_ptr<Instance> instance;
  run([&] { instance = std::make_unique<Instance>(); });
  instance->ProgramChangeInABlock(1.0);
  run([&] {
    restarted = DispatchMessagesUntil([&] { return instance->Restarted(); }, kDeadline);
    instance.reset();
  });
  return restarted;
}

// Hosts end an instance off the thread that initialised it: they drop their last reference or
// terminate it on another thread, or the initialising thread has ended by then. Only that thread
// may destroy the timer's window; it goes once the thread dispatches its messages, the class with
// the module's last window, and timers started afterwards on any thread run.
TEST(ModuleTimer, ATimerStoppedOffItsThreadLeavesNothingAndLaterTimersRun) {
  enum class Ending { kReleasedHere, kTerminatedHere, kItsThreadEndedFirst };
  const struct {
    const char* name;
    Ending ending;
  } kCases[] = {
      {"released on another thread", Ending::kReleasedHere},
      {"terminated on another thread", Ending::kTerminatedHere},
      {"its thread ended before the release", Ending::kItsThreadEndedFirst},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto initialising = std::make_unique<UiThread>();
    std::unique_ptr<Instance> instance;
    initialising->Run([&] { instance = std::make_unique<Instance>(); });
    ASSERT_EQ(MessageWindowsOfClass(kClass), 1);

    if (c.ending == Ending::kItsThreadEndedFirst) initialising.reset();
    if (c.ending == Ending::kTerminatedHere) {
      ASSERT_EQ(v3_cpp_obj_terminate(instance->plugin.Component()), kResultOk);
    } else {
      instance.reset();
    }
    EXPECT_TRUE(Eventually([] { return MessageWindowsOfClass(kClass) == 0; })) << "the timer's window stayed";
    if (instance != nullptr) initialising->Run([&] { instance.reset(); });
    EXPECT_FALSE(ProbeHasWindowClass());

    EXPECT_TRUE(ATimerRunsOn(nullptr)) << "no later timer on this thread";
    if (initialising != nullptr) {
      EXPECT_TRUE(ATimerRunsOn(initialising.get())) << "no later timer on its thread";
    }
    UiThread fresh;
    EXPECT_TRUE(ATimerRunsOn(&fresh)) << "no later timer on a new thread";
    EXPECT_EQ(MessageWindowsOfClass(kClass), 0);
    EXPECT_FALSE(ProbeHasWindowClass());
  }
}

// A thread that dispatches no messages after its timer was stopped elsewhere still loses the
// timer's window when it starts the next one.
TEST(ModuleTimer, AStoppedTimersWindowGoesWithTheNextTimerOnItsThread) {
  UiThread ui;
  std::unique_ptr<Instance> first, second;
  ui.Run([&] { first = std::make_unique<Instance>(); });
  std::promise<void> released;
  auto started = ui.Post([&] {
    released.get_future().wait();
    second = std::make_unique<Instance>();
    EXPECT_EQ(MessageWindowsOfClass(kClass), 1) << "the stopped timer's window stayed beside the new one";
  });
  first.reset();
  released.set_value();
  started.get();
  second->ProgramChangeInABlock(1.0);
  ui.Run([&] {
    EXPECT_TRUE(DispatchMessagesUntil([&] { return second->Restarted(); }, kDeadline)) << "the new timer never ran";
    second.reset();
  });
  EXPECT_EQ(MessageWindowsOfClass(kClass), 0);
  EXPECT_FALSE(ProbeHasWindowClass());
}

// A stop on another thread while a tick runs returns only once the tick has: what the tick uses
// goes with the instance right after.
TEST(ModuleTimer, AStopOffTheTimersThreadWaitsForARunningTick) {
  std::promise<void> entered;
  std::atomic<std::chrono::steady_clock::rep> tickLeft{0};
  RestartReaction slowHost([&] {
    entered.set_value();
    std::this_thread::sleep_for(300ms);
    tickLeft = std::chrono::steady_clock::now().time_since_epoch().count();
  });
  UiThread ui;
  std::unique_ptr<Instance> instance;
  ui.Run([&] { instance = std::make_unique<Instance>(slowHost.Handler()); });
  instance->ProgramChangeInABlock(1.0);
  ASSERT_EQ(entered.get_future().wait_for(kDeadline), std::future_status::ready);
  ASSERT_EQ(v3_cpp_obj_terminate(instance->plugin.Component()), kResultOk);
  const auto terminated = std::chrono::steady_clock::now().time_since_epoch().count();
  EXPECT_NE(tickLeft.load(), 0) << "terminate returned while the tick was still running";
  EXPECT_LE(tickLeft.load(), terminated);
  ui.Run([&] { instance.reset(); });
  EXPECT_TRUE(Eventually([] { return MessageWindowsOfClass(kClass) == 0; }));
}

// What a host does inside the restart a tick announces runs on the timer's own thread: ending the
// instance there, or dispatching messages as a modal loop does, neither blocks nor stops the
// timers that still run.
TEST(ModuleTimer, AHostsOwnWorkInsideATickNeitherBlocksNorStopsTheTimer) {
  std::unique_ptr<Instance> instance;
  int reactions = 0;
  RestartReaction terminates([&] {
    ++reactions;
    v3_cpp_obj_terminate(instance->plugin.Component());
  });
  instance = std::make_unique<Instance>(terminates.Handler());
  instance->ProgramChangeInABlock(1.0);
  EXPECT_TRUE(DispatchMessagesUntil([&] { return reactions == 1 && MessageWindowsOfClass(kClass) == 0; }, kDeadline))
      << "the timer terminated in its own tick stayed";
  instance.reset();
  EXPECT_FALSE(ProbeHasWindowClass());

  reactions = 0;
  RestartReaction modalLoop([&] {
    ++reactions;
    DispatchMessagesUntil([] { return false; }, 200ms);
  });
  instance = std::make_unique<Instance>(modalLoop.Handler());
  instance->ProgramChangeInABlock(1.0);
  EXPECT_TRUE(DispatchMessagesUntil([&] { return reactions == 1; }, kDeadline));
  instance->ProgramChangeInABlock(0.0);
  EXPECT_TRUE(DispatchMessagesUntil([&] { return reactions == 2; }, kDeadline))
      << "the timer stopped after a tick that dispatched messages";
  instance.reset();
  EXPECT_EQ(MessageWindowsOfClass(kClass), 0);
}

}  // namespace
}  // namespace vardel::vst3::test
