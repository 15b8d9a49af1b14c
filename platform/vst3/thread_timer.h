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
  // On the thread that started it. Its window goes at once, and the window class with the module's
  // last running timer, so nothing of the module's stays registered while no instance needs it.
  void Stop();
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
