#pragma once
// A timer of the module's own on the message queue of the thread that starts it, for hosts that
// offer no run loop (every Windows host: the run-loop interface exists only on Linux). On Windows
// it is a message-only window with a WM_TIMER: it ticks whenever that thread dispatches its
// messages, as the host's UI thread does all the time, and never inside a call the host makes
// into the plug-in unless the host dispatches messages there. Elsewhere it never starts.

#include <cstdint>

namespace vardel::vst3 {

class ThreadTimer {
public:
  using Tick = void (*)(void* owner);
  ThreadTimer() = default;
  ~ThreadTimer() { Stop(); }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;

  // Starts ticking on the calling thread every periodMs; false where the platform has no such
  // timer or the system refused one. A running timer stops first.
  bool Start(Tick tick, void* owner, uint32_t periodMs);
  // On any thread; no tick runs once it returns (on another thread it waits for one running
  // there). Only the timer's own thread may destroy its window: there it goes at once (after the
  // tick, from inside one), elsewhere when that thread next dispatches its messages or starts a
  // timer. The window class goes with the module's last window, so nothing of the module's stays
  // registered while no instance needs it.
  void Stop();
  // From the module's exit point, after the host ended its instances: windows still waiting for a
  // thread that has not dispatched since are handed to the system's own window procedure, and the
  // class goes unless they hold it (a copy of the module loaded again at the same address takes
  // it over).
  static void AtModuleExit();
  bool Running() const noexcept { return window_ != nullptr; }

  // The window class the timers' windows belong to, registered by the module that runs them.
  static constexpr const wchar_t* kWindowClass = L"Vst3ModuleThreadTimer";

private:
  friend struct ThreadTimerWindow;
  void* window_ = nullptr;
  Tick tick_ = nullptr;
  void* owner_ = nullptr;
};

}  // namespace vardel::vst3
