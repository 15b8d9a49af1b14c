#include <windows.h>

#include <mutex>

#include "platform/vst3/thread_timer.h"

namespace vardel::vst3 {
namespace {

constexpr UINT_PTR kTimerId = 1;

// Classes a DLL registers outlive it unless it unregisters them, and a class left behind would
// point into an unloaded module. The class lives exactly as long as the module's running timers.
std::mutex classLock;
int classUsers = 0;

HINSTANCE ThisModule() {
  static const char anchor = 0;
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&anchor), &module);
  return module;
}

void LeaveClass(HINSTANCE module) {
  const std::lock_guard lock(classLock);
  if (--classUsers == 0) UnregisterClassW(ThreadTimer::kWindowClass, module);
}

}  // namespace

struct ThreadTimerWindow {
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kTimerId) {
      // Cleared before the window goes: a tick already queued finds no timer.
      if (auto* timer = reinterpret_cast<ThreadTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        timer->tick_(timer->owner_);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

bool ThreadTimer::Start(Tick tick, void* owner, uint32_t periodMs) {
  Stop();
  const HINSTANCE module = ThisModule();
  {
    const std::lock_guard lock(classLock);
    if (classUsers == 0) {
      WNDCLASSEXW cls{};
      cls.cbSize = sizeof cls;
      cls.lpfnWndProc = ThreadTimerWindow::Proc;
      cls.hInstance = module;
      cls.lpszClassName = kWindowClass;
      if (RegisterClassExW(&cls) == 0) return false;
    }
    ++classUsers;
  }
  HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
  if (window == nullptr) {
    LeaveClass(module);
    return false;
  }
  tick_ = tick;
  owner_ = owner;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (SetTimer(window, kTimerId, periodMs, nullptr) == 0) {
    DestroyWindow(window);
    LeaveClass(module);
    return false;
  }
  window_ = window;
  return true;
}

void ThreadTimer::Stop() {
  if (window_ == nullptr) return;
  HWND window = static_cast<HWND>(window_);
  window_ = nullptr;
  KillTimer(window, kTimerId);
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
  LeaveClass(ThisModule());
}

}  // namespace vardel::vst3
