#pragma once
// Windows tests: the shell's "User Shell Folders" entry for the local application-data folder,
// which SHGetFolderPathW reads on every call, so a test can point the settings folder elsewhere.
// Kept out of the sandbox header so that <windows.h> and its macros stay out of the suites.

#include <optional>
#include <string>

namespace vardel::test {

std::optional<std::wstring> LocalAppDataEntry();
// nullopt removes the entry (the shell then uses the profile's default).
void SetLocalAppDataEntry(const std::optional<std::wstring>& folder);

}  // namespace vardel::test
