// The settings folder on Windows. Paths stay UTF-16 from the shell to the file system: a user
// name or a preset name outside the ANSI code page must neither be mangled nor end up elsewhere.

#include "plugin/settings_folder.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>

#include "plugin/configuration.h"

namespace vardel {

namespace {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::filesystem::path LocalAppDataFolder() {
  std::array<wchar_t, MAX_PATH> buffer{};
  if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer.data())))
    return std::filesystem::path(buffer.data());
  // A profile without the folder (a service account, a broken profile): the temporary folder
  // keeps presets working for the session rather than writing next to the host's executable.
  const DWORD length = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length > 0 && length < buffer.size()) return std::filesystem::path(buffer.data());
  return std::filesystem::path(L"C:\\Windows\\Temp");
}

bool IsReservedDeviceName(std::string_view stem) {
  // CON, PRN, AUX and NUL, COM1 to COM9 and LPT1 to LPT9 (and the unused COM0 and LPT0), in any
  // case, name devices whatever extension follows.
  std::string upper(stem);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
         upper[3] <= '9';
}

constexpr const wchar_t* kTemporaryPrefix = L".vardel-";

// A write takes milliseconds; a temporary file older than ten minutes was left by a host that died
// between writing and renaming it, and nobody else will ever remove it.
void RemoveStaleTemporaryFiles(const std::filesystem::path& folder) {
  constexpr ULONGLONG kStaleAge = 10ULL * 60 * 10'000'000;  // in 100-nanosecond ticks
  FILETIME nowTime{};
  ::GetSystemTimeAsFileTime(&nowTime);
  const ULONGLONG now = (static_cast<ULONGLONG>(nowTime.dwHighDateTime) << 32) | nowTime.dwLowDateTime;
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileW((folder.wstring() + L"\\" + kTemporaryPrefix + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const ULONGLONG written =
        (static_cast<ULONGLONG>(entry.ftLastWriteTime.dwHighDateTime) << 32) | entry.ftLastWriteTime.dwLowDateTime;
    if (now > written && now - written > kStaleAge) ::DeleteFileW((folder.wstring() + L"\\" + entry.cFileName).c_str());
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
}

}  // namespace

SettingsFolder SettingsFolder::ForCurrentUser() {
  return SettingsFolder(LocalAppDataFolder() / Wide(kPluginName));
}

bool SettingsFolder::Exists() const {
  const DWORD attributes = ::GetFileAttributesW(path_.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SettingsFolder::CreateIfMissing() const {
  if (Exists()) return true;
  // Missing parents too (a profile whose local application data was never made); inside the
  // user's profile they inherit its permissions.
  std::error_code error;
  std::filesystem::create_directories(path_, error);
  return Exists();
}

std::filesystem::path SettingsFolder::FilePath(std::string_view fileName) const {
  return std::filesystem::path(path_.wstring() + L"/" + Wide(fileName));
}

bool SettingsFolder::CanHoldName(std::string_view fileName) noexcept {
  for (const char c : fileName) {
    if (c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' || c == '?' || c == '*')
      return false;
  }
  // Explorer and the runtime silently drop a trailing dot or space, so the file would not be the
  // one asked for.
  if (!fileName.empty() && (fileName.back() == '.' || fileName.back() == ' ')) return false;
  std::string_view stem = fileName.substr(0, fileName.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  return !IsReservedDeviceName(stem);
}

bool SettingsFolder::WriteFileAtomically(std::string_view fileName, std::string_view bytes) const {
  const std::wstring target = FilePath(fileName).wstring();
  if (target.empty() || bytes.size() > MAXDWORD) return false;
  RemoveStaleTemporaryFiles(path_);
  // A name no other writer in this process or another uses: process, then a per-process count.
  static std::atomic<unsigned> counter{0};
  const std::wstring temporary = path_.wstring() + L"/" + kTemporaryPrefix + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(counter.fetch_add(1, std::memory_order_relaxed)) + L".tmp";
  const HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (ok && left > 0) {
    DWORD written = 0;
    ok = ::WriteFile(file, data, static_cast<DWORD>(left), &written, nullptr) && written > 0;
    data += written;
    left -= written;
  }
  ok = ok && ::FlushFileBuffers(file);
  ok = ::CloseHandle(file) && ok;
  ok = ok && ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) ::DeleteFileW(temporary.c_str());
  return ok;
}

}  // namespace vardel
