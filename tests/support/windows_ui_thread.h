#pragma once
// Windows tests: a host's UI thread, which dispatches its messages and nothing else, and what a
// module leaves registered with the window manager. Kept apart so that <windows.h> and its macros
// stay out of the suites.

#include <chrono>
#include <filesystem>
#include <functional>

namespace vardel::test {

// Dispatches the calling thread's messages as a host's message loop does until done() holds or
// the deadline passes; returns done().
bool DispatchMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline);

// Message-only windows of the window class, on every thread.
int MessageWindowsOfClass(const wchar_t* windowClass);

// Whether the loaded module (by its file) has the window class registered.
bool ModuleHasWindowClass(const std::filesystem::path& module, const wchar_t* windowClass);

}  // namespace vardel::test
