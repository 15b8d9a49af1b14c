#pragma once
// Work that must reach the host from its UI thread but never from inside a call the host is making
// into the plug-in. Hosts may hold a lock of their own across such a call and take it again when
// the plug-in calls back: Ardour holds one across setParamNormalized and takes it again in
// restartComponent, so a restart from inside the call freezes the whole program.
//
// Where the host offers its Linux run loop (through the context it initialises the plug-in with,
// or through its component handler), a timer on that loop runs the work between host calls.
// Otherwise (every Windows host) a timer of the module's own on the thread that initialised the
// instance runs it, wherever the platform has one. Without either, the work waits for the next
// call the host makes from its UI thread (RunFromHostCall), by which time the call that asked for
// it has returned; that call also runs it early when the own timer's thread dispatches no messages.

#include <atomic>
#include <cstdint>

#include "platform/vst3/thread_timer.h"
#include "platform/vst3/vst3_abi.h"
#include "travesty/view.h"

namespace vardel::vst3 {

class DeferredHostWork {
public:
  // work runs on the host's UI thread, never re-entered, whenever a request is pending.
  using Work = void (*)(void* owner);
  DeferredHostWork(Work work, void* owner) noexcept;
  ~DeferredHostWork();
  DeferredHostWork(const DeferredHostWork&) = delete;
  DeferredHostWork& operator=(const DeferredHostWork&) = delete;

  // From initialize, on the host's UI thread: the run loop behind the host's context (which may
  // be null), or else the module's own timer on this thread.
  void Attach(void* hostContext);
  // Looks for the host's run loop behind hostObject (any host interface pointer) and, the first
  // time one is found, registers the timer that runs the work in place of the own one. UI thread.
  void FindRunLoop(void* hostObject);
  // Stops every timer and lets go of the run loop. On the host's UI thread; a host that ends an
  // instance on another thread still leaves no timer behind (see ThreadTimer::Stop).
  void Detach();
  bool HasRunLoop() const noexcept { return runLoop_ != nullptr; }

  // Any thread, wait-free.
  void Request() noexcept { pending_.store(true, std::memory_order_release); }
  // At the start of a host call on the UI thread: runs pending work unless the run loop will.
  void RunFromHostCall();
  // From a timer of the host's run loop that someone else registered (the editor's): runs pending
  // work now, as the own timer would.
  void RunFromUiTimer() { RunPending(); }

  // How often the timer looks for work: short enough that a host's display follows a preset
  // change at once, long enough to cost nothing.
  static constexpr uint64_t kTimerPeriodMs = 20;

private:
  void RunPending();
  static void V3_API OnTimer(void* self);
  static const v3_timer_handler_cpp kTimerVtbl;

  struct TimerFace {
    const void* vtbl;
    DeferredHostWork* owner;
  };
  TimerFace timer_;
  Work work_;
  void* owner_;
  v3_run_loop** runLoop_ = nullptr;
  ThreadTimer ownTimer_;
  std::atomic<bool> pending_{false};
  // Hosts should call from their UI thread only; a host that reads values from two threads at
  // once still never runs the work twice at a time.
  std::atomic<bool> running_{false};
};

}  // namespace vardel::vst3
