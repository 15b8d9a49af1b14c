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
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

int MessageWindowsOfClass(const wchar_t* windowClass) {
  int count = 0;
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

}  // namespace vardel::test
