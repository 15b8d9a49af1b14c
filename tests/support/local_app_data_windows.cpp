/*
 * Reads and writes the current user's "Local AppData" entry under the shell's User Shell Folders
 * registry key.
 */
#include "local_app_data.h"

#include <windows.h>

namespace vardel::test {
namespace {
constexpr const wchar_t* kShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const wchar_t* kLocalAppData = L"Local AppData";
}  // namespace

std::optional<std::wstring> LocalAppDataEntry() {
  wchar_t value[MAX_PATH * 2] = {};
  DWORD size = sizeof value;
  // RRF_NOEXPAND returns variables such as %USERPROFILE% unexpanded, so the value read can be
  // written back unchanged as REG_EXPAND_SZ. Any failure, including a missing value, gives
  // nullopt.
  if (::RegGetValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                     nullptr, value, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(value);
}

void SetLocalAppDataEntry(const std::optional<std::wstring>& folder) {
  if (!folder) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData);
    return;
  }
  ::RegSetKeyValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData, REG_EXPAND_SZ, folder->c_str(),
                    static_cast<DWORD>((folder->size() + 1) * sizeof(wchar_t)));
}

}  // namespace vardel::test
