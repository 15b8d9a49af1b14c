// The settings folder of the Windows build: the shell's local application-data folder, UTF-16
// names on disk, atomic replacement, and the preset names Windows cannot hold.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/message_tags.h"
#include "page_session.h"
#include "plugin/parameters.h"
#include "plugin/settings_folder.h"
#include "plugin/user_presets.h"

// Last: its macros (PostMessage and the like) would rename the helpers' members above.
#include <windows.h>
#include <shlobj.h>

namespace vardel {
namespace {

using test::PageSession;
using test::SettingsSandbox;

std::filesystem::path ShellLocalAppData() {
  wchar_t buffer[MAX_PATH] = {};
  EXPECT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)));
  return buffer;
}

TEST(WindowsSettingsFolder, IsTheShellsLocalApplicationDataFolderPlusThePluginName) {
  EXPECT_EQ(SettingsFolder::ForCurrentUser().Path(), ShellLocalAppData() / L"VardelOrvanthe");
  SettingsSandbox sandbox;
  EXPECT_EQ(SettingsFolder::ForCurrentUser().Path(), sandbox.Folder());
}

TEST(WindowsSettingsFolder, NamesWindowsCannotHoldAreRefused) {
  for (const char* name : {"a<b", "a>b", "a:b", "quote\"d", "a|b", "what?", "star*", "dot.", "space ", "CON", "con",
                           "NUL", "Nul.backup", "PRN", "AUX", "COM1", "lpt9", "CON .x"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(SettingsFolder::CanHoldName(name));
    EXPECT_FALSE(IsAcceptableUserPresetName(name));
  }
  for (const char* name : {"", "Vocals", "Vocals (take 2)", "v1.2", "CONSOLE", "COM10", "Nullify", "Caf\xc3\xa9",
                           "\xe6\x97\xa5\xe6\x9c\xac"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsAcceptableUserPresetName(name));
  }
}

TEST(WindowsSettingsFolder, RefusedNamesWriteNothing) {
  PageSession session;
  session.PostTagged(kMsgTagSaveUserPreset, "Safe");
  std::size_t entries = 0;
  for (const char* name : {"a:b", "CON", "dot.", "what?"}) {
    session.PostTagged(kMsgTagSaveUserPreset, name);
    entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(session.sandbox.Root())) ++entries;
    EXPECT_EQ(entries, 2u) << name;  // the folder and Safe.fxp
  }
}

TEST(WindowsSettingsFolder, NamesOutsideTheCodePageReachTheDiskAsUtf16AndComeBack) {
  PageSession session;
  const std::string name = "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xd0\x96";  // "Café 日本 Ж"
  const double saved = session.plugin->GetParam(kParamEffectAmount)->Value();
  session.PostTagged(kMsgTagSaveUserPreset, name);
  EXPECT_TRUE(std::filesystem::exists(session.sandbox.Folder() / L"Caf\u00e9 \u65e5\u672c \u0416.fxp"));
  EXPECT_EQ(ListUserPresets(SettingsFolder::ForCurrentUser()), std::vector<std::string>{name});
  session.plugin->GetParam(kParamEffectAmount)->Set(12.0);
  EXPECT_TRUE(session.plugin->LoadUserPreset(name));
  EXPECT_EQ(session.plugin->GetParam(kParamEffectAmount)->Value(), saved);
}

TEST(WindowsSettingsFolder, ReplacingAFileLeavesTheNewBytesAndNoTemporaryFile) {
  SettingsSandbox sandbox;
  const SettingsFolder folder = SettingsFolder::ForCurrentUser();
  ASSERT_TRUE(folder.CreateIfMissing());
  ASSERT_TRUE(folder.WriteFileAtomically("preferences.json", R"({"dark":2})"));
  ASSERT_TRUE(folder.WriteFileAtomically("preferences.json", R"({"dark":1})"));
  EXPECT_EQ(SettingsSandbox::ReadFile(sandbox.Folder() / "preferences.json"), R"({"dark":1})");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(sandbox.Folder())) ++entries;
  EXPECT_EQ(entries, 1u);
  // A folder that does not exist is not created by a write.
  EXPECT_FALSE(SettingsFolder(sandbox.Root() / "missing").WriteFileAtomically("x", "y"));
  EXPECT_FALSE(std::filesystem::exists(sandbox.Root() / "missing"));
}

// The user's real folder inside the Wine prefix (a fresh one per test run): a new instance makes
// it, a user preset lands in it and loads back from it.
TEST(WindowsSettingsFolder, AUserPresetIsSavedToAndLoadedFromTheUsersFolder) {
  const std::filesystem::path folder = ShellLocalAppData() / L"VardelOrvanthe";
  const auto plugin = NewPluginInstance(InstanceInfo{});
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  plugin->GetParam(kParamEffectAmount)->Set(80.0);
  const double saved = plugin->GetParam(kParamEffectAmount)->Value();
  ASSERT_TRUE(plugin->SaveUserPreset("Wine Check"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / L"Wine Check.fxp"));
  plugin->GetParam(kParamEffectAmount)->Set(10.0);
  ASSERT_TRUE(plugin->LoadUserPreset("Wine Check"));
  EXPECT_EQ(plugin->GetParam(kParamEffectAmount)->Value(), saved);
}

}  // namespace
}  // namespace vardel
