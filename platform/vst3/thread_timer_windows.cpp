#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/vst3/thread_timer.h"

namespace vardel::vst3 {
namespace {

constexpr UINT_PTR kTimerId = 1;
// Only a window's own thread may destroy it: a timer stopped on another thread posts it this.
constexpr UINT kCloseMessage = WM_USER + 1;

}  // namespace

// A started timer's window and what its ticks need. It outlives its timer when the timer stops
// off the window's thread, until that thread destroys it.
struct ThreadTimerWindow {
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Tick();

  HWND window = nullptr;
  DWORD thread = 0;
  // Held while a tick runs: a stop on another thread waits for it, so that nothing the tick uses
  // is gone under it. Never taken by a stop on the window's thread, which may come from the tick.
  std::mutex tickLock;
  // Null once stopped. Off the window's thread only written under tickLock.
  ThreadTimer* timer = nullptr;
  // The window's thread only: a tick is running, maybe dispatching messages of its own.
  bool ticking = false;
  // Under the module's lock: no timer will tick here again, the window waits for its thread.
  bool stopped = false;
};

namespace {

// The module's timer windows, running or waiting for their thread, and its window class. A class
// a DLL registers outlives it unless it unregisters it, and would point into an unloaded module:
// it is registered while the module has windows of it, and at the latest unregistered when the
// module exits.
std::mutex moduleLock;
std::vector<ThreadTimerWindow*> moduleWindows;
bool classRegistered = false;

HINSTANCE ThisModule() {
  static const char anchor = 0;
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&anchor), &module);
  return module;
}

// Under moduleLock.
bool RegisterClassIfNeeded(HINSTANCE module) {
  if (classRegistered) return true;
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = ThreadTimerWindow::Proc;
  cls.hInstance = module;
  cls.lpszClassName = ThreadTimer::kWindowClass;
  if (RegisterClassExW(&cls) == 0) {
    if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    // Left by an earlier copy of this module at the same address, unloaded while a window of it
    // still stood on a thread that had not destroyed it. The same code, unless another build was
    // loaded there: then it is replaced, which works once that copy's windows are gone.
    WNDCLASSEXW found{};
    found.cbSize = sizeof found;
    if (GetClassInfoExW(module, ThreadTimer::kWindowClass, &found) == 0) return false;
    if (found.lpfnWndProc != ThreadTimerWindow::Proc &&
        (UnregisterClassW(ThreadTimer::kWindowClass, module) == 0 || RegisterClassExW(&cls) == 0))
      return false;
  }
  classRegistered = true;
  return true;
}

// Under moduleLock, after a window went. Fails while windows the module no longer tracks stand.
void UnregisterClassIfUnused() {
  if (classRegistered && moduleWindows.empty() && UnregisterClassW(ThreadTimer::kWindowClass, ThisModule()) != 0)
    classRegistered = false;
}

// Under moduleLock, on the window's thread and outside its ticks.
void DestroyHere(ThreadTimerWindow* entry) {
  moduleWindows.erase(std::find(moduleWindows.begin(), moduleWindows.end(), entry));
  DestroyWindow(entry->window);
  delete entry;
}

// Under moduleLock: stopped windows of the calling thread go, and those whose thread ended (taking
// its windows with it) are forgotten.
void DestroyStoppedWindows() {
  const DWORD here = GetCurrentThreadId();
  for (std::size_t i = 0; i < moduleWindows.size();) {
    ThreadTimerWindow* entry = moduleWindows[i];
    const bool ours = entry->thread == here;
    if (!entry->stopped || (ours ? entry->ticking : IsWindow(entry->window) != 0)) {
      ++i;
      continue;
    }
    if (ours) DestroyWindow(entry->window);
    delete entry;
    moduleWindows.erase(moduleWindows.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// On the window's thread, outside its ticks, once its timer stopped.
void CloseHere(HWND window) {
  const std::lock_guard lock(moduleLock);
  const auto at = std::find_if(moduleWindows.begin(), moduleWindows.end(),
                               [&](const ThreadTimerWindow* entry) { return entry->window == window; });
  if (at == moduleWindows.end()) return;
  DestroyHere(*at);
  UnregisterClassIfUnused();
}

}  // namespace

LRESULT CALLBACK ThreadTimerWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerId) {
    if (auto* self = reinterpret_cast<ThreadTimerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))) self->Tick();
    return 0;
  }
  if (message == kCloseMessage) {
    CloseHere(window);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void ThreadTimerWindow::Tick() {
  // A tick whose owner dispatches messages (a host's modal loop) gets no tick inside it.
  if (ticking) return;
  ticking = true;
  bool stoppedInside = false;
  {
    const std::lock_guard lock(tickLock);
    if (timer != nullptr) {
      timer->tick_(timer->owner_);
      stoppedInside = timer == nullptr;
    }
  }
  ticking = false;
  // Stopped from its own tick: the window could not go while the tick ran.
  if (stoppedInside) CloseHere(window);
}

bool ThreadTimer::Start(Tick tick, void* owner, uint32_t periodMs) {
  Stop();
  const HINSTANCE module = ThisModule();
  const std::lock_guard lock(moduleLock);
  DestroyStoppedWindows();
  std::unique_ptr<ThreadTimerWindow> entry(new (std::nothrow) ThreadTimerWindow);
  if (entry == nullptr || !RegisterClassIfNeeded(module)) return false;
  try {
    moduleWindows.reserve(moduleWindows.size() + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
  if (window == nullptr) {
    UnregisterClassIfUnused();
    return false;
  }
  if (SetTimer(window, kTimerId, periodMs, nullptr) == 0) {
    DestroyWindow(window);
    UnregisterClassIfUnused();
    return false;
  }
  entry->window = window;
  entry->thread = GetCurrentThreadId();
  entry->timer = this;
  tick_ = tick;
  owner_ = owner;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(entry.get()));
  window_ = entry.get();
  moduleWindows.push_back(entry.release());
  return true;
}

void ThreadTimer::Stop() {
  if (window_ == nullptr) return;
  auto* entry = static_cast<ThreadTimerWindow*>(window_);
  window_ = nullptr;
  const HWND window = entry->window;
  if (entry->thread == GetCurrentThreadId()) {
    entry->timer = nullptr;
    KillTimer(window, kTimerId);
    const std::lock_guard lock(moduleLock);
    entry->stopped = true;
    // Inside its own tick, the tick closes the window once it returns.
    if (!entry->ticking) {
      DestroyHere(entry);
      UnregisterClassIfUnused();
    }
    return;
  }
  {
    const std::lock_guard tick(entry->tickLock);
    entry->timer = nullptr;
  }
  {
    const std::lock_guard lock(moduleLock);
    entry->stopped = true;
  }
  // From here on the window's thread may destroy it, and the entry with it, at any moment.
  if (PostMessageW(window, kCloseMessage, 0, 0) != 0) return;
  // Its thread ended and took the window with it. (With a full queue, the thread's next timer or
  // the module's exit destroys the window instead.)
  const std::lock_guard lock(moduleLock);
  DestroyStoppedWindows();
  UnregisterClassIfUnused();
}

void ThreadTimer::AtModuleExit() {
  const std::lock_guard lock(moduleLock);
  DestroyStoppedWindows();
  const DWORD here = GetCurrentThreadId();
  for (std::size_t i = 0; i < moduleWindows.size();) {
    ThreadTimerWindow* entry = moduleWindows[i];
    // A timer still running (the host let go of the module before ending an instance), or one
    // stopped inside a tick on this thread that is still running.
    if (!entry->stopped || entry->thread == here) {
      ++i;
      continue;
    }
    // Stopped on another thread that has not dispatched its messages since, and may after the
    // module is gone. The system's own procedure closes the window there then; the entry stays
    // allocated, as that thread may be reading it this moment.
    SetWindowLongPtrW(entry->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
    PostMessageW(entry->window, WM_CLOSE, 0, 0);
    moduleWindows.erase(moduleWindows.begin() + static_cast<std::ptrdiff_t>(i));
  }
  UnregisterClassIfUnused();
}

}  // namespace vardel::vst3
