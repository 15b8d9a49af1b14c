#include "plugin/preferences.h"

#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "plugin/json_numbers.h"
#include "plugin/settings_folder.h"

namespace vardel {

namespace {

// Finds the top-level "dark" member without building a document: a parsed document frees its
// members with allocations of its own, which would end the process if memory ran out while a
// plug-in is being constructed.
class PreferencesReader final : public nlohmann::json_sax<nlohmann::json> {
public:
  std::optional<std::int32_t> mode;

  bool null() override { return Scalar(nlohmann::json(nullptr)); }
  bool boolean(bool value) override { return Scalar(nlohmann::json(value)); }
  bool number_integer(number_integer_t value) override { return Scalar(nlohmann::json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Scalar(nlohmann::json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return Scalar(nlohmann::json(value)); }
  bool string(string_t&) override { return Scalar(nlohmann::json()); }
  bool binary(binary_t&) override { return Scalar(nlohmann::json()); }
  bool start_object(std::size_t) override { return Open(true); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  bool key(string_t& name) override {
    darkNext_ = depth_ == 1 && name == "dark";
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool topLevelIsObject = false;

private:
  // A value of another type than a number or a boolean reads as no mode. The last "dark" wins.
  bool Scalar(const nlohmann::json& value) {
    if (depth_ == 1 && darkNext_) mode = JsonWholeNumber(value);
    darkNext_ = false;
    return true;
  }
  bool Open(bool object) {
    if (depth_ == 0) topLevelIsObject = object;
    if (depth_ == 1 && darkNext_) mode = std::nullopt;
    darkNext_ = false;
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  bool darkNext_ = false;
};

}  // namespace

std::int32_t ParsePreferences(std::string_view text) noexcept {
  try {
    PreferencesReader reader;
    const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &reader,
                                                  nlohmann::json::input_format_t::json, true, false);
    if (!parsed || !reader.topLevelIsObject) return kUiModeAuto;
    return reader.mode.value_or(kUiModeAuto);
  } catch (...) {
    // Only allocation can throw here; a file we cannot read is a file we do not have.
    return kUiModeAuto;
  }
}

std::string PreferencesText(std::int32_t mode) { return "{\"dark\":" + std::to_string(mode) + "}"; }
std::int32_t ReadPreferencesFile(const SettingsFolder& folder) {
  folder.CreateIfMissing();
  std::ifstream file(folder.FilePath(kPreferencesFileName), std::ios::binary);
  if (!file) return kUiModeAuto;
  // The file holds ten bytes; anything far larger is not ours, and reading it whole would stall
  // the host while it creates the plug-in.
  std::string text(kLargestPreferencesFile + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad() || file.gcount() > static_cast<std::streamsize>(kLargestPreferencesFile)) return kUiModeAuto;
  text.resize(static_cast<std::size_t>(file.gcount()));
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
