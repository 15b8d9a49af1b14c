/*
 * Each sandbox gets its own temporary root and points the plug-in's settings lookup at it until
 * destruction, when the old setting goes back before the root is deleted. On Windows the root is
 * named from the process id and a per-process counter, and the local application-data entry is
 * saved and replaced. Elsewhere mkdtemp makes the root and XDG_DATA_HOME is saved and overridden.
 * Copying is deleted, since two owners would both restore the setting and delete the same root.
 */
#pragma once
// Points the settings folder at a fresh temporary folder for the life of the object, so tests never
// read or write the real user's preferences and presets: XDG_DATA_HOME on Linux, the user's local
// application-data folder (the shell's "User Shell Folders" entry) on Windows.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#if defined(_WIN32)
#include <process.h>

#include "local_app_data.h"
#endif

#include "plugin/configuration.h"

namespace vardel::test {

class SettingsSandbox {
public:
  SettingsSandbox() {
#if defined(_WIN32)
    // Together with the process id this keeps two sandboxes in one run, and sandboxes in parallel
    // test processes, from sharing a root.
    static int count = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("vardel-settings-" + std::to_string(::_getpid()) + "-" + std::to_string(count++));
    // Clears anything left under the same name so every sandbox starts empty.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    previousEntry_ = LocalAppDataEntry();
    SetLocalAppDataEntry(root_.wstring());
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "vardel-settings-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the folder; with no root there is nothing
    // to point the settings at, so the run stops.
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Unset and set-to-empty are restored differently, so whether the variable existed is kept
    // apart from its text.
    hadPrevious_ = previous != nullptr;
    if (previous) previous_ = previous;
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
#endif
  }
  ~SettingsSandbox() {
#if defined(_WIN32)
    SetLocalAppDataEntry(previousEntry_);
#else
    if (hadPrevious_) {
      ::setenv("XDG_DATA_HOME", previous_.c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
#endif
    std::error_code ignored;
    // Owner rights are given back first so that remove_all can clear a root whose permissions were
    // narrowed; errors are swallowed so the destructor never throws.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  SettingsSandbox(const SettingsSandbox&) = delete;
  SettingsSandbox& operator=(const SettingsSandbox&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // Where the settings folder resolves to while this sandbox is alive: the root plus the plug-in's
  // name.
  std::filesystem::path Folder() const { return root_ / std::string(kPluginName); }

  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
  }

private:
#if defined(_WIN32)
  std::optional<std::wstring> previousEntry_;
#endif
  std::filesystem::path root_;
  // Used only outside Windows.
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace vardel::test
