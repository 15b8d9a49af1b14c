#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "editor/message_tags.h"
#include "plugin/configuration.h"
#include "plugin/json_numbers.h"
#include "plugin/vardel_orvanthe.h"

namespace vardel {
namespace {

// What the page's about box shows as the maker's rights.
constexpr std::string_view kCopyright = "Copyright (c) Vardel. All rights reserved.";

// The leading decimal integer of a text, as the page sends the colour mode ("0", "1", "2"):
// leading white space and a sign allowed, no digits give 0, values beyond int32 saturate. Written
// out rather than strtol so that the host's locale plays no part.
std::int32_t LeadingInteger(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) {
      return negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    }
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

void SendJson(VardelOrvanthe& plugin, std::int32_t msgTag, const nlohmann::json& document) {
  // Names come from outside (file names in the settings folder, program names inside preset
  // files, the host's track name) and need not be UTF-8; invalid bytes become U+FFFD instead of
  // failing the whole document.
  const std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  plugin.SendArbitraryMessageToPage(msgTag, static_cast<std::int32_t>(text.size()), text.data());
}

}  // namespace

void VardelOrvanthe::HandleEditorOpened() {
  for (std::int32_t i = 0; i < NParams(); ++i) SendParamValueToPage(i, true, GetParam(i)->GetNormalized());
  SendPluginInfo();
  ScanUserPresets();
  SendUserPresetList();
}

void VardelOrvanthe::SendPluginInfo() {
  nlohmann::json factoryPresets = nlohmann::json::array();
  for (std::int32_t i = 0; i < NPresets(); ++i) factoryPresets.push_back(GetPresetName(i));
  const nlohmann::json info = {
      {"buildDate", __DATE__},
      {"copyright", kCopyright},
      {"dark", uiMode.load()},
      {"factoryPresets", std::move(factoryPresets)},
      {"height", kEditorHeight},
      {"manufacturer", kMakerName},
      {"name", kPluginName},
      {"trackname", GetTrackName()},
      {"version", deliverable.versionText},
      {"width", kEditorWidth},
  };
  SendJson(*this, kMsgTagPluginInfo, info);
}

void VardelOrvanthe::SendUserPresetList() { SendJson(*this, kMsgTagUserPresetList, nlohmann::json(userPresetNames)); }

bool VardelOrvanthe::HandleEditorMessage(std::int32_t msgTag, std::int32_t /*ctrlTag*/, std::int32_t dataSize,
                                         const void* data) {
  // The data are text up to the first NUL byte or dataSize bytes, whichever comes first.
  const auto* bytes = static_cast<const char*>(data);
  const std::string_view text =
      bytes && dataSize > 0 ? std::string_view(bytes, ::strnlen(bytes, static_cast<std::size_t>(dataSize)))
                            : std::string_view();
  switch (msgTag) {
    case kMsgTagLoadFactoryPreset:
      LoadFactoryPreset(text);
      break;
    case kMsgTagLoadUserPreset:
      LoadUserPreset(text);
      break;
    case kMsgTagSaveUserPreset:
      SaveUserPreset(text);
      ScanUserPresets();
      SendUserPresetList();
      break;
    case kMsgTagSavePreferences:
      SavePreferencesFromPage(text);
      break;
    case kMsgTagRestartLearning:
      RestartLearning();
      break;
    case kMsgTagResizeEditor:
      ResizeEditorFromPageText(text);
      break;
    default:
      break;
  }
  return true;
}

void VardelOrvanthe::LoadFactoryPreset(std::string_view name) {
  if (name != "Empty") {
    RestorePreset(name);
    return;
  }
  // "Empty" returns every parameter to its default; the current slot stays as it is.
  DefaultParamValues();
  OnParamReset(kChangeFromRecall);
  for (std::int32_t i = 0; i < NParams(); ++i) SendParamValueToPage(i, true, GetParam(i)->GetNormalized());
}

void VardelOrvanthe::SavePreferencesFromPage(std::string_view text) {
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) return;
  const auto dark = document.find("dark");
  if (dark == document.end() || !dark->is_string()) return;
  uiMode = LeadingInteger(dark->get_ref<const std::string&>());
  WritePreferences(uiMode);
}

void VardelOrvanthe::ResizeEditorFromPageText(std::string_view text) {
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) return;
  const auto x = document.find("x");
  const auto y = document.find("y");
  if (x == document.end() || y == document.end()) return;
  const auto width = JsonWholeNumber(*x);
  const auto height = JsonWholeNumber(*y);
  if (!width || !height) return;
  ResizeEditorFromPage(*width, *height);
}

}  // namespace vardel
