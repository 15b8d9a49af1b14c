/*
 * Runs and waits on Win32 message loops for tests and inspects a loaded module's message-only
 * windows and window classes. UiThread starts a thread with its own message queue, and Post sends
 * calls to it through a locked deque. Each post is followed by a WM_NULL so that
 * DispatchMessagesUntil, which the thread's loop runs, wakes and takes the next call between
 * message dispatches.
 */
#include <windows.h>

#include "windows_ui_thread.h"

namespace vardel::test {

bool DispatchMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // MWMO_INPUTAVAILABLE also wakes for messages already in the queue that an earlier peek saw
    // but did not remove, so a message is not left waiting until the deadline.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

int MessageWindowsOfClass(const wchar_t* windowClass) {
  int count = 0;
  // Each search starts after the previous match, so every message-only window of the class is
  // counted once.
  for (HWND window = nullptr; (window = FindWindowExW(HWND_MESSAGE, window, windowClass, nullptr)) != nullptr;) ++count;
  return count;
}

bool ModuleHasWindowClass(const std::filesystem::path& module, const wchar_t* windowClass) {
  const HMODULE handle = GetModuleHandleW(module.c_str());
  if (handle == nullptr) return false;
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  return GetClassInfoExW(handle, windowClass, &cls) != 0;
}

std::uintptr_t ModuleBase(const std::filesystem::path& module) {
  return reinterpret_cast<std::uintptr_t>(GetModuleHandleW(module.c_str()));
}

bool UnloadModule(const std::filesystem::path& module) {
  // This drops only one reference, so the module counts as unloaded only if no other reference
  // keeps it.
  if (const HMODULE handle = GetModuleHandleW(module.c_str())) FreeLibrary(handle);
  return GetModuleHandleW(module.c_str()) == nullptr;
}

// The constructor waits for Loop to publish nativeId_, so no message is posted to a thread id that
// is not set yet.
UiThread::UiThread() : thread_([this] { Loop(); }) { ready_.get_future().wait(); }

UiThread::~UiThread() {
  {
    const std::lock_guard lock(lock_);
    quit_ = true;
  }
  PostThreadMessageW(nativeId_, WM_NULL, 0, 0);
  thread_.join();
}

std::future<void> UiThread::Post(std::function<void()> call) {
  std::packaged_task<void()> task(std::move(call));
  auto done = task.get_future();
  {
    const std::lock_guard lock(lock_);
    calls_.push_back(std::move(task));
  }
  // Wakes the message loop.
  PostThreadMessageW(nativeId_, WM_NULL, 0, 0);
  return done;
}

void UiThread::Loop() {
  // A thread has a message queue from its first call that looks at one.
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  nativeId_ = GetCurrentThreadId();
  // nativeId_ is set before ready_ releases the constructor.
  ready_.set_value();
  for (;;) {
    std::packaged_task<void()> call;
    DispatchMessagesUntil(
        [&] {
          const std::lock_guard lock(lock_);
          // With nothing queued, the wait ends only once quit_ is set.
          if (calls_.empty()) return quit_;
          call = std::move(calls_.front());
          calls_.pop_front();
          return true;
        },
        std::chrono::hours(1));
    if (!call.valid()) {
      const std::lock_guard lock(lock_);
      // Calls still queued run before the thread exits, and a wait that ran out after one hour
      // just loops again.
      if (quit_ && calls_.empty()) return;
      continue;
    }
    call();
  }
}

}  // namespace vardel::test
