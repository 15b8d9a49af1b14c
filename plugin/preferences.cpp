#include "plugin/preferences.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "plugin/json_numbers.h"
#include "plugin/settings_folder.h"

namespace vardel {

std::int32_t ParsePreferences(std::string_view text) noexcept {
  try {
    const nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!document.is_object()) return kUiModeAuto;
    const auto dark = document.find("dark");
    if (dark == document.end()) return kUiModeAuto;
    return JsonWholeNumber(*dark).value_or(kUiModeAuto);
  } catch (...) {
    // Only allocation can throw here; a file we cannot read is a file we do not have.
    return kUiModeAuto;
  }
}

std::string PreferencesText(std::int32_t mode) { return nlohmann::json{{"dark", mode}}.dump(); }

std::int32_t ReadPreferencesFile(const SettingsFolder& folder) {
  folder.CreateIfMissing();
  std::ifstream file(folder.FilePath(kPreferencesFileName), std::ios::binary);
  if (!file) return kUiModeAuto;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return kUiModeAuto;
  return ParsePreferences(text);
}

bool WritePreferencesFile(const SettingsFolder& folder, std::int32_t mode) {
  return folder.WriteFileAtomically(kPreferencesFileName, PreferencesText(mode));
}

}  // namespace vardel

#include "plugin/vardel_orvanthe.h"

namespace vardel {

std::int32_t VardelOrvanthe::ReadPreferences() { return ReadPreferencesFile(SettingsFolder::ForCurrentUser()); }

void VardelOrvanthe::WritePreferences(std::int32_t mode) {
  std::lock_guard lock(SettingsFileLock);
  WritePreferencesFile(SettingsFolder::ForCurrentUser(), mode);
}

}  // namespace vardel
