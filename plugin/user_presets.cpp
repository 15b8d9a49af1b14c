#include "plugin/user_presets.h"

#include <cstdio>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <span>

#include "platform/framework/fxp_file.h"
#include "plugin/configuration.h"
#include "plugin/settings_folder.h"
#include "plugin/vardel_orvanthe.h"

namespace vardel {

bool IsAcceptableUserPresetName(std::string_view name) noexcept {
  if (name == "." || name == "..") return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
  }
  return SettingsFolder::CanHoldName(name);
}

std::string UserPresetFileName(std::string_view name) {
  std::string fileName(name);
  fileName += kUserPresetExtension;
  return fileName;
}

std::vector<std::string> ListUserPresets(const SettingsFolder& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder.Path(), error), end; !error && it != end; it.increment(error)) {
    // UTF-8 on every platform (Windows would otherwise convert to the user's code page).
    const std::u8string utf8 = it->path().filename().u8string();
    const std::string entry(utf8.begin(), utf8.end());
    if (entry.size() >= kUserPresetExtension.size() && entry.ends_with(kUserPresetExtension))
      names.push_back(entry.substr(0, entry.size() - kUserPresetExtension.size()));
  }
  return names;
}

void VardelOrvanthe::ScanUserPresets() {
  const SettingsFolder folder = SettingsFolder::ForCurrentUser();
  folder.CreateIfMissing();
  userPresetNames = ListUserPresets(folder);
}

bool VardelOrvanthe::SaveUserPreset(std::string_view name) {
  if (!IsAcceptableUserPresetName(name)) return false;
  // The state is read outside the settings lock: it waits for the audio thread's block.
  IByteChunk state;
  WriteStateChunk(state);
  const std::string programName = GetPresetName(GetCurrentPresetIdx());
  const std::vector<std::uint8_t> file =
      BuildFxpChunkFile({static_cast<std::uint32_t>(kPluginUniqueId), FxpPluginVersion(GetConfig().version), kParamCount,
                         programName},
                        std::span(state.GetData(), static_cast<std::size_t>(state.Size())));

  std::lock_guard lock(SettingsFileLock);
  // Written whole or not at all: a failed save never destroys the preset it was to replace.
  const bool written = SettingsFolder::ForCurrentUser().WriteFileAtomically(
      UserPresetFileName(name), std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  if (!written) std::printf("Error %d \n", errno);
  return written;
}

bool VardelOrvanthe::LoadUserPreset(std::string_view name) {
  if (!IsAcceptableUserPresetName(name)) return false;
  std::ifstream in(SettingsFolder::ForCurrentUser().FilePath(UserPresetFileName(name)), std::ios::binary);
  if (!in) return false;
  std::vector<std::uint8_t> bytes;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (bytes.size() > kMaxUserPresetFileSize) return false;
  }
  if (in.bad()) return false;

  const auto content = ReadFxpFile(bytes, static_cast<std::uint32_t>(kPluginUniqueId), kParamCount);
  if (!content) return false;
  if (content->form == FxpFileContent::Form::kChunk) {
    IByteChunk chunk;
    chunk.PutBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // A damaged state leaves the current slot, its name and every value as they were.
    if (ReadStateChunk(chunk, static_cast<std::int32_t>(content->stateOffset)) < 0) return false;
  } else {
    for (std::int32_t i = 0; i < kParamCount; ++i)
      GetParam(i)->SetNormalized(static_cast<double>(content->normalisedValues[static_cast<std::size_t>(i)]));
  }
  // The loaded state becomes the current slot's, under the file's program name when it has one;
  // restoring that slot applies it and shows it on the page. The host is not told.
  ModifyCurrentPreset(content->programName);
  RestorePreset(GetCurrentPresetIdx());
  return true;
}

}  // namespace vardel
