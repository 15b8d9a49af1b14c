#pragma once
// Windows tests: a host's UI thread, which dispatches its messages and nothing else, and what a
// module leaves registered with the window manager. Kept apart so that <windows.h> and its macros
// stay out of the suites.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace vardel::test {

// Dispatches the calling thread's messages as a host's message loop does until done() holds or
// the deadline passes; returns done().
bool DispatchMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline);

// Message-only windows of the window class, on every thread.
int MessageWindowsOfClass(const wchar_t* windowClass);

// Whether the loaded module (by its file) has the window class registered.
bool ModuleHasWindowClass(const std::filesystem::path& module, const wchar_t* windowClass);

// Where the module (by its file) is loaded, or 0 when it is not.
std::uintptr_t ModuleBase(const std::filesystem::path& module);
// Drops the reference the host's loader keeps to a module it no longer uses (the loader keeps
// Windows modules until the process ends); true once the module is gone from the process.
bool UnloadModule(const std::filesystem::path& module);

// Another UI thread of the host: it runs the calls it is handed, one at a time, and dispatches its
// messages whenever it runs none. A call that waits holds its messages back meanwhile.
class UiThread {
public:
  UiThread();
  ~UiThread();
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;

  std::future<void> Post(std::function<void()> call);
  void Run(std::function<void()> call) { Post(std::move(call)).get(); }
  std::thread::id Id() const { return thread_.get_id(); }

private:
  void Loop();
  std::mutex lock_;
  std::deque<std::packaged_task<void()>> calls_;
  bool quit_ = false;
  unsigned long nativeId_ = 0;
  std::promise<void> ready_;
  std::thread thread_;
};

}  // namespace vardel::test
