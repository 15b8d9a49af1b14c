// Program changes and the host's restart: the instance never calls back into the host from inside
// a call the host is making, and never restores a preset on the audio thread. The host double
// holds a non-reentrant lock across setParamNormalized and takes it in restartComponent, as
// Ardour does, and inside restartComponent reads the values again, as hosts do; it may offer a
// run loop through its context or its component handler.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "host/host_objects.h"
#include "platform/vst3/framework_plugin.h"
#include "platform/vst3/plugin_instance.h"
#include "tiny_plugin.h"

#if defined(_WIN32)
#include "platform/vst3/thread_timer.h"
#include "windows_ui_thread.h"
#endif

namespace vardel::vst3::test {
namespace {

// A host whose lock must not be taken twice, with an optional Linux run loop whose timers the
// test fires by hand.
class LockingHost {
public:
  enum class RunLoopAt { kNowhere, kContext, kHandler };
  explicit LockingHost(RunLoopAt where) : where_(where) {}

  v3_funknown** Context() { return reinterpret_cast<v3_funknown**>(&context_); }
  v3_component_handler** Handler() { return reinterpret_cast<v3_component_handler**>(&handler_); }

  bool Acquire() {
    if (held) {
      reentered = true;
      return false;
    }
    held = true;
    return true;
  }
  void ReleaseLock() { held = false; }
  void FireTimers() {
    for (v3_timer_handler** timer : std::vector<v3_timer_handler**>(timers)) Vtbl(timer)->on_timer(timer);
  }

  bool held = false;
  bool reentered = false;
  int restarts = 0;
  std::vector<v3_timer_handler**> timers;
  // What restartComponent reads the values back from.
  v3_edit_controller** controller = nullptr;
  // Whatever else happens while the host handles a restart, before it reads the values.
  std::function<void()> whileRestarting;

private:
  struct Face {
    const void* vtbl;
    LockingHost* owner;
  };
  static LockingHost* Of(void* self) { return static_cast<Face*>(self)->owner; }
  static uint32_t V3_API Ref(void*) { return 1; }
  static v3_result V3_API Query(void* self, const v3_tuid iid, void** obj, RunLoopAt here) {
    LockingHost* host = Of(self);
    if (v3_tuid_match(iid, v3_run_loop_iid) && host->where_ == here) {
      *obj = &host->runLoop_;
      return kResultOk;
    }
    *obj = nullptr;
    return kResultNoInterface;
  }
  static v3_result V3_API QueryContext(void* self, const v3_tuid iid, void** obj) {
    return Query(self, iid, obj, RunLoopAt::kContext);
  }
  static v3_result V3_API QueryHandler(void* self, const v3_tuid iid, void** obj) {
    return Query(self, iid, obj, RunLoopAt::kHandler);
  }
  static v3_result V3_API QueryLoop(void* self, const v3_tuid, void** obj) {
    *obj = self;
    return kResultOk;
  }
  static v3_result V3_API Edit(void*, v3_param_id) { return kResultOk; }
  static v3_result V3_API Perform(void*, v3_param_id, double) { return kResultOk; }
  static v3_result V3_API Restart(void* self, int32_t flags) {
    LockingHost* host = Of(self);
    if (!host->Acquire()) return kResultOk;  // a real host would hang here
    if (flags & V3_RESTART_PARAM_VALUES_CHANGED) ++host->restarts;
    if (host->whileRestarting) host->whileRestarting();
    host->ReadEveryValue();
    host->ReleaseLock();
    return kResultOk;
  }
  void ReadEveryValue() {
    if (controller == nullptr) return;
    const int32_t count = Vtbl(controller)->get_parameter_count(controller);
    for (int32_t i = 0; i < count; ++i) {
      v3_param_info info{};
      if (Vtbl(controller)->get_parameter_info(controller, i, &info) == kResultOk)
        Vtbl(controller)->get_parameter_normalised(controller, info.param_id);
    }
  }
  static v3_result V3_API RegisterEvent(void*, v3_event_handler**, int) { return kResultNotImplemented; }
  static v3_result V3_API UnregisterEvent(void*, v3_event_handler**) { return kResultNotImplemented; }
  static v3_result V3_API RegisterTimer(void* self, v3_timer_handler** timer, uint64_t) {
    Of(self)->timers.push_back(timer);
    return kResultOk;
  }
  static v3_result V3_API UnregisterTimer(void* self, v3_timer_handler** timer) {
    std::erase(Of(self)->timers, timer);
    return kResultOk;
  }
  static constexpr v3_funknown kContextVtbl{QueryContext, Ref, Ref};
  struct HandlerVtbl : v3_funknown {
    v3_component_handler handler;
  };
  static constexpr HandlerVtbl kHandlerVtbl{{QueryHandler, Ref, Ref}, {Edit, Perform, Edit, Restart}};
  static constexpr v3_run_loop_cpp kRunLoopVtbl{{QueryLoop, Ref, Ref},
                                                {RegisterEvent, UnregisterEvent, RegisterTimer, UnregisterTimer}};

  RunLoopAt where_;
  Face context_{&kContextVtbl, this};
  Face handler_{&kHandlerVtbl, this};
  Face runLoop_{&kRunLoopVtbl, this};
};

class DeferredRestart : public ::testing::TestWithParam<LockingHost::RunLoopAt> {
protected:
  void SetUp() override {
    instance = new PluginInstance(std::make_unique<FrameworkPlugin>(std::make_unique<TinyPlugin>()));
    void* obj = nullptr;
    ASSERT_EQ(instance->QueryInterface(v3_edit_controller_iid, &obj), kResultOk);
    controller = static_cast<v3_edit_controller**>(obj);
    ASSERT_EQ(v3_cpp_obj_initialize(controller, host.Context()), kResultOk);
    ASSERT_EQ(Vtbl(controller)->set_component_handler(controller, host.Handler()), kResultOk);
    host.controller = controller;
  }
  void TearDown() override {
    v3_cpp_obj_terminate(controller);
    EXPECT_TRUE(host.timers.empty()) << "the timer outlived terminate";
    Release(controller);
    instance->Release();
  }
  bool HasRunLoop() const { return GetParam() != LockingHost::RunLoopAt::kNowhere; }
  // The host's own display refresh: a read from its UI thread, outside its lock.
  double ReadGain() { return Vtbl(controller)->get_parameter_normalised(controller, 0); }
  // What the host does between its calls: run its loop, when it has one.
  void HostIdles() { host.FireTimers(); }
  // A block from the audio thread with the host's program change.
  void ProgramChangeInABlock(double normalised) {
    host::ParameterChanges changes;
    ASSERT_TRUE(changes.Add(kProgramParamId, 0, normalised));
    v3_process_data data{};
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.input_params = changes.AsChanges();
    ASSERT_EQ(instance->Process(&data), kResultOk);
  }

  LockingHost host{GetParam()};
  PluginInstance* instance = nullptr;
  v3_edit_controller** controller = nullptr;
};

TEST_P(DeferredRestart, AProgramChosenUnderTheHostsLockRestartsOnlyAfterTheCallReturns) {
  EXPECT_EQ(host.timers.size(), HasRunLoop() ? 1u : 0u);
  ASSERT_TRUE(host.Acquire());
  ASSERT_EQ(Vtbl(controller)->set_parameter_normalised(controller, kProgramParamId, 1.0), kResultOk);
  host.ReleaseLock();
  EXPECT_FALSE(host.reentered);
  EXPECT_EQ(host.restarts, 0);
  // The restore itself has happened: the values are the preset's at once.
  EXPECT_DOUBLE_EQ(instance->HostParameterValue(0), 0.75);
  EXPECT_EQ(instance->HostParameterValue(1), 1.0);

  // The next block reports the new values, for hosts that update their controls from it.
  v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 64, 48000.0};
  ASSERT_EQ(instance->SetupProcessing(&setup), kResultOk);
  for (int block = 0; block < 2; ++block) {
    host::ParameterChanges reported;
    v3_process_data data{};
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.output_params = reported.AsChanges();
    ASSERT_EQ(instance->Process(&data), kResultOk);
    if (block == 0) {
      EXPECT_EQ(reported.Last(0), 0.75);
      EXPECT_EQ(reported.Last(1), 1.0);
      EXPECT_EQ(reported.Last(kProgramParamId), 1.0);
    } else {
      EXPECT_TRUE(reported.Empty()) << "reported once";
    }
  }

  ReadGain();
  EXPECT_EQ(host.restarts, HasRunLoop() ? 0 : 1);  // with a run loop the timer does it
  HostIdles();
  HostIdles();
  EXPECT_EQ(host.restarts, 1);
  EXPECT_FALSE(host.reentered);
}

TEST_P(DeferredRestart, AProgramChangeInABlockRestoresOnTheUiThread) {
  v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 64, 48000.0};
  ASSERT_EQ(instance->SetupProcessing(&setup), kResultOk);
  host::ParameterChanges changes;
  ASSERT_TRUE(changes.Add(kProgramParamId, 0, 1.0));  // "Loud"
  v3_process_data data{};
  data.symbolic_sample_size = V3_SAMPLE_32;
  data.input_params = changes.AsChanges();
  ASSERT_EQ(instance->Process(&data), kResultOk);
  // The block only passed the request on.
  EXPECT_DOUBLE_EQ(instance->HostParameterValue(0), 0.25);

  HostIdles();
  if (!HasRunLoop()) ReadGain();
  EXPECT_DOUBLE_EQ(instance->HostParameterValue(0), 0.75);
  EXPECT_EQ(host.restarts, 1);
  EXPECT_DOUBLE_EQ(Vtbl(controller)->get_parameter_normalised(controller, kProgramParamId), 1.0);
  // The same program arriving again restores nothing twice.
  ASSERT_EQ(instance->Process(&data), kResultOk);
  HostIdles();
  ReadGain();
  EXPECT_EQ(host.restarts, 1);
}

// The audio thread goes on while the host handles a restart: a program change arriving then is
// restored and announced once the host's restartComponent has returned, never from inside it
// (where the host, reading the values, calls back into the instance under its lock).
TEST_P(DeferredRestart, AProgramChangeArrivingWhileTheHostHandlesARestartWaitsForItToReturn) {
  v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 64, 48000.0};
  ASSERT_EQ(instance->SetupProcessing(&setup), kResultOk);
  host.whileRestarting = [this] {
    if (host.restarts == 1) ProgramChangeInABlock(0.0);  // back to the default
  };
  ProgramChangeInABlock(1.0);  // "Loud"
  HostIdles();
  if (!HasRunLoop()) ReadGain();
  ASSERT_EQ(host.restarts, 1);
  EXPECT_FALSE(host.reentered);

  HostIdles();
  if (!HasRunLoop()) ReadGain();
  EXPECT_EQ(host.restarts, 2);
  EXPECT_FALSE(host.reentered);
  EXPECT_DOUBLE_EQ(instance->HostParameterValue(0), 0.25);
  EXPECT_EQ(instance->HostParameterValue(kProgramParamId), 0.0);
}

#if defined(_WIN32)
// Windows hosts offer no run loop; the module's own timer stands in exactly when the host's
// does not, and goes with terminate.
TEST_P(DeferredRestart, TheModulesOwnTimerRunsOnlyWhereTheHostOffersNoRunLoop) {
  EXPECT_EQ(vardel::test::MessageWindowsOfClass(ThreadTimer::kWindowClass), HasRunLoop() ? 0 : 1);
  v3_cpp_obj_terminate(controller);
  EXPECT_EQ(vardel::test::MessageWindowsOfClass(ThreadTimer::kWindowClass), 0);
}
#endif

INSTANTIATE_TEST_SUITE_P(RunLoop, DeferredRestart,
                         ::testing::Values(LockingHost::RunLoopAt::kNowhere, LockingHost::RunLoopAt::kContext,
                                           LockingHost::RunLoopAt::kHandler),
                         [](const auto& param) {
                           switch (param.param) {
                             case LockingHost::RunLoopAt::kContext: return std::string("FromTheContext");
                             case LockingHost::RunLoopAt::kHandler: return std::string("FromTheHandler");
                             default: return std::string("None");
                           }
                         });

}  // namespace
}  // namespace vardel::vst3::test
