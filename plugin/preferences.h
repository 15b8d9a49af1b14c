#pragma once
// "preferences.json" in the settings folder: the editor's colour mode, {"dark":<mode>}.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vardel {

class SettingsFolder;

enum EUiMode : std::int32_t {
  kUiModeAuto = 0,  // follow the system's colour scheme
  kUiModeLight = 1,
  kUiModeDark = 2,
};

inline constexpr std::string_view kPreferencesFileName = "preferences.json";
// Larger files read as no preference.
inline constexpr std::size_t kLargestPreferencesFile = std::size_t{64} * 1024;

// The mode a preferences text holds: "dark" read as a whole number (integers as they are, floating
// values truncated toward zero, true and false as 1 and 0; values beyond the int32 range saturate).
// kUiModeAuto for anything else: not JSON, trailing text, not an object, no "dark", another type.
// No range check: the page decides what to make of unknown modes.
std::int32_t ParsePreferences(std::string_view text) noexcept;

// The exact file content for a mode: {"dark":2}.
std::string PreferencesText(std::int32_t mode);

// Creates the folder when missing, then reads the file; kUiModeAuto when there is none.
std::int32_t ReadPreferencesFile(const SettingsFolder& folder);

// Replaces the file whole (the folder is not created). Returns false when nothing was written.
bool WritePreferencesFile(const SettingsFolder& folder, std::int32_t mode);

}  // namespace vardel
