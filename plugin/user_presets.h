#pragma once
// User presets: ".fxp" files named after the preset in the settings folder.

#include <string>
#include <string_view>
#include <vector>

namespace vardel {

class SettingsFolder;

inline constexpr std::string_view kUserPresetExtension = ".fxp";
// Larger files are no preset of ours (a state chunk is a few kilobytes); they are not read.
inline constexpr std::size_t kMaxUserPresetFileSize = std::size_t{16} * 1024 * 1024;

// A preset name comes from the page and becomes part of a path. Names holding a path separator
// ("/" or "\"), a NUL or other control character, the names "." and "..", and names the platform's
// file system cannot hold (SettingsFolder::CanHoldName) are refused; the empty name is allowed (it
// names the file ".fxp").
bool IsAcceptableUserPresetName(std::string_view name) noexcept;

// The file name of a preset: name + ".fxp".
std::string UserPresetFileName(std::string_view name);

// Names of the presets in the folder, in directory order: every entry whose name is at least four
// bytes long and ends in ".fxp" (exactly these lower-case bytes), without the extension. Empty when
// the folder cannot be listed.
std::vector<std::string> ListUserPresets(const SettingsFolder& folder);

}  // namespace vardel
