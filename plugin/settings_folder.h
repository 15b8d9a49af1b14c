#pragma once
// The per-user folder named after the plug-in that holds "preferences.json" and the user presets.
// On Linux: $XDG_DATA_HOME/VardelOrvanthe, or ~/.local/share/VardelOrvanthe when the variable is
// unset (or not an absolute path, which the XDG rules say to ignore). On Windows: the user's local
// application-data folder from the shell, then "VardelOrvanthe" (settings_folder_windows.cpp).
//
// Files are written whole or not at all: into a temporary file in the folder, then renamed over the
// old one, so a crash or a full disk never leaves a half-written preferences file or preset.

#include <filesystem>
#include <string_view>

namespace vardel {

class SettingsFolder {
public:
  // The folder of the current user (see above).
  static SettingsFolder ForCurrentUser();
  explicit SettingsFolder(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& Path() const noexcept { return path_; }
  bool Exists() const;
  // Creates the folder when missing, permissions 0755 under the process's creation mask, and its
  // missing parents with 0700. Returns whether the folder exists afterwards.
  bool CreateIfMissing() const;
  // Folder + "/" + fileName (UTF-8).
  std::filesystem::path FilePath(std::string_view fileName) const;
  // Whether this platform's file system can hold a file of that name (UTF-8): Windows refuses the
  // characters <>:"/\\|?*, a trailing dot or space, and device names such as CON or NUL.
  static bool CanHoldName(std::string_view fileName) noexcept;
  // Replaces fileName in the folder with bytes, atomically; the file's permissions follow the
  // process's creation mask. Temporary files that a crashed writer left behind are removed on the
  // way. Does not create the folder. Returns false (leaving any old file untouched) when anything fails.
  bool WriteFileAtomically(std::string_view fileName, std::string_view bytes) const;

private:
  std::filesystem::path path_;
};

}  // namespace vardel
