/*
 * Runs the plugin inside a page session with a sandboxed settings folder, posting tagged save and
 * load messages as the page would. Saving writes a preset file holding a fixed header and the
 * current state chunk, then rescans the folder and sends the name list; loading reads a file back
 * into the current slot and renames that slot after the file's program name. The fixture reads the
 * live state chunk and collects the list messages, which lets each test compare file bytes against
 * the plugin's state and count the lists sent. Other tests cover which folder entries count as
 * presets, names that are not UTF-8, files that must be rejected without any change, and names
 * that would reach outside the folder.
 */
#include "plugin/user_presets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/message_tags.h"
#include "page_session.h"
#include "plugin/configuration.h"
#include "plugin/parameters.h"
#include "plugin/settings_folder.h"

namespace vardel {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using test::PageSession;
using test::SettingsSandbox;

class UserPresets : public ::testing::Test {
protected:
  // Every preset file lives directly in the sandbox folder as the name followed by ".fxp".
  std::filesystem::path PresetPath(const std::string& name) const { return session.sandbox.Folder() / (name + ".fxp"); }
  // Serializes the plugin's current state and returns those bytes for direct comparison with a
  // file's tail.
  std::string StateChunkBytes() {
    IByteChunk chunk;
    plugin.WriteStateChunk(chunk);
    return {reinterpret_cast<const char*>(chunk.GetData()), static_cast<std::size_t>(chunk.Size())};
  }
  // Collects the text of each preset-list message taken from the session, so a later call sees
  // only lists sent after it.
  std::vector<std::string> ListSent() {
    std::vector<std::string> lists;
    for (const auto& call : session.TakeTaggedMessages(kMsgTagUserPresetList)) lists.push_back(call.text);
    return lists;
  }

  PageSession session;
  // Declared after session so that session is constructed before this reference is bound to its
  // plugin.
  VardelOrvanthe& plugin = *session.plugin;
};

// Four bytes, most significant first, as the header's integer fields are compared below.
std::string BigEndian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

TEST_F(UserPresets, ASavedFileHoldsTheHeaderAndTheStateFieldByField) {
  // Restoring this preset sets the program name that the saved header carries.
  plugin.RestorePreset(std::string_view("Drums Kick"));
  session.PostTagged(kMsgTagSaveUserPreset, "Vox");

  const std::string file = SettingsSandbox::ReadFile(PresetPath("Vox"));
  const std::string state = StateChunkBytes();
  // The state chunk starts at offset 68, so the file is 68 + (L + 4) = 72 + L bytes long.
  const std::size_t L = state.size() - 4;
  ASSERT_EQ(file.size(), 72 + L);
  EXPECT_EQ(file.substr(0, 4), "CcnK");
  EXPECT_EQ(file.substr(4, 4), BigEndian(static_cast<std::uint32_t>(72 + L)));
  EXPECT_EQ(file.substr(8, 4), "FPCh");
  EXPECT_EQ(file.substr(12, 4), BigEndian(1));
  EXPECT_EQ(file.substr(16, 4), "gCUy");
  EXPECT_EQ(file.substr(20, 4), BigEndian(kPluginVersionText == "1.1.1" ? 10101 : 10102));
  // Six, the same number of floats the parameter-form file in the loading test appends.
  EXPECT_EQ(file.substr(24, 4), BigEndian(6));
  // The program name field is 28 bytes: the 10 characters of "Drums Kick" followed by 18 NULs.
  EXPECT_EQ(file.substr(28, 28), "Drums Kick" + std::string(18, '\0'));
  // From offset 60 to the end there are 8 bytes of tag and L + 4 of state, giving 12 + L.
  EXPECT_EQ(file.substr(56, 4), BigEndian(static_cast<std::uint32_t>(12 + L)));
  EXPECT_EQ(file.substr(60, 8), std::string("tffp\0\0\1\0", 8));
  EXPECT_EQ(file.substr(68), state);
  EXPECT_THAT(ListSent(), ElementsAre(R"(["Vox"])"));

  // Saving again replaces the file.
  plugin.SetParameterValueFromEditor(kParamEffectAmount, 0.25);
  session.PostTagged(kMsgTagSaveUserPreset, "Vox");
  EXPECT_EQ(SettingsSandbox::ReadFile(PresetPath("Vox")).substr(68), StateChunkBytes());
  EXPECT_THAT(ListSent(), ElementsAre(R"(["Vox"])"));
}

// The suffix check is case-sensitive and must end the name: "b.FXP" and "c.fxp.bak" are skipped,
// while ".fxp" lists as the empty name.
TEST_F(UserPresets, TheScanListsLowerCaseFxpEntriesWithoutTheirExtension) {
  const auto folder = session.sandbox.Folder();
  for (const char* name : {"a.fxp", "b.FXP", "c.fxp.bak", ".fxp", "notes.txt"})
    SettingsSandbox::WriteFile(folder / name, "x");
  std::filesystem::create_directory(folder / "d.fxp");  // the entry's type is not looked at
  EXPECT_THAT(ListUserPresets(SettingsFolder(folder)), UnorderedElementsAre("a", "", "d"));

  // An empty name is a preset too: it saves ".fxp".
  std::filesystem::remove(folder / ".fxp");
  // Saving under the empty name recreates ".fxp", and the single list sent holds the same three
  // names.
  session.PostTagged(kMsgTagSaveUserPreset, "");
  EXPECT_TRUE(std::filesystem::exists(folder / ".fxp"));
  const auto lists = ListSent();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_THAT(nlohmann::json::parse(lists[0]).get<std::vector<std::string>>(), UnorderedElementsAre("a", "", "d"));
}

TEST_F(UserPresets, NamesThatAreNotUtf8StillReachThePage) {
  // Another program left a file whose name is not UTF-8, and a preset file carries such a program
  // name: opening the editor must still send the list and the information.
#if !defined(_WIN32)  // Windows names are UTF-16: every one of them converts to UTF-8
  SettingsSandbox::WriteFile(PresetPath("caf\xe9"), "x");
#endif
  session.PostTagged(kMsgTagSaveUserPreset, "Latin");
  std::string file = SettingsSandbox::ReadFile(PresetPath("Latin"));
  // Overwrites the first 5 bytes of the 28-byte program name field with bytes that are not valid
  // UTF-8.
  file.replace(28, 5, "Bad\xff\xfe");
  SettingsSandbox::WriteFile(PresetPath("Latin"), file);
  // Loading copies that program name onto a preset slot, which the information message later
  // reports.
  session.PostTagged(kMsgTagLoadUserPreset, "Latin");
  // Clears the scripts from the load so that only messages sent when the editor opens are checked.
  session.view.ClearScripts();

  plugin.HandleEditorOpened();
  const auto lists = session.TakeTaggedMessages(kMsgTagUserPresetList);
  ASSERT_EQ(lists.size(), 1u);
#if defined(_WIN32)
  EXPECT_THAT(nlohmann::json::parse(lists[0].text).get<std::vector<std::string>>(), UnorderedElementsAre("Latin"));
#else
  // The name that is not UTF-8 arrives with its invalid byte replaced, rather than being dropped
  // or stopping the list.
  EXPECT_THAT(nlohmann::json::parse(lists[0].text).get<std::vector<std::string>>(),
              UnorderedElementsAre("caf\xef\xbf\xbd", "Latin"));
#endif
  plugin.HandleEditorOpened();
  const auto info = session.TakeTaggedMessages(kMsgTagPluginInfo);
  ASSERT_EQ(info.size(), 1u);
  // Each of the two invalid bytes is replaced separately, so the name ends in two replacement
  // sequences.
  EXPECT_EQ(nlohmann::json::parse(info[0].text).at("factoryPresets")[0], "Bad\xef\xbf\xbd\xef\xbf\xbd");
}

TEST_F(UserPresets, ScanCreatesAMissingFolderAndAnUnlistableOneGivesNoNames) {
  std::filesystem::remove_all(session.sandbox.Folder());
  plugin.ScanUserPresets();
  EXPECT_TRUE(std::filesystem::is_directory(session.sandbox.Folder()));
  // A nested folder that does not exist yields an empty list rather than an error.
  EXPECT_TRUE(ListUserPresets(SettingsFolder(session.sandbox.Root() / "missing" / "deeper")).empty());
}

TEST_F(UserPresets, LoadingAppliesTheStateIntoTheCurrentSlotUnderTheFilesProgramName) {
  plugin.RestorePreset(std::string_view("Drums Kick"));
  session.PostTagged(kMsgTagSaveUserPreset, "Kick");
  const std::string saved = SettingsSandbox::ReadFile(PresetPath("Kick"));

  // The same file without the framework header, and in the parameter form.
  std::string withoutHeader = saved;
  // Removes the 8-byte tag block that sits between the header and the state.
  withoutHeader.erase(60, 8);
  SettingsSandbox::WriteFile(PresetPath("NoHeader"), withoutHeader);
  // Keeps the 56-byte header, switches the form tag, and appends six big-endian floats in
  // parameter order. From 0.25 and 1.0, Effect amount reads back as 25 and Upper Limit as 20000.
  std::string params = saved.substr(0, 56);
  std::memcpy(params.data() + 8, "FxCk", 4);
  for (float v : {0.25f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}) params += BigEndian(std::bit_cast<std::uint32_t>(v));
  SettingsSandbox::WriteFile(PresetPath("Params"), params);

  struct Case {
    const char* name;
    double effectAmount;
    double upperLimit;
    double delta;
  };
  const Case cases[] = {
      {"Kick", 80.3125, 4000.0, 0.0},
      {"NoHeader", 80.3125, 4000.0, 0.0},
      {"Params", 25.0, 20000.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Slot 13 holds "Vocals", so each case loads into slot 13.
    plugin.RestorePreset(std::string_view("Vocals"));
    session.view.ClearScripts();
    session.PostTagged(kMsgTagLoadUserPreset, c.name);
    EXPECT_EQ(plugin.GetParam(kParamEffectAmount)->Value(), c.effectAmount);
    EXPECT_NEAR(plugin.GetParam(kParamUpperLimit)->Value(), c.upperLimit, 1e-9);
    EXPECT_EQ(plugin.GetParam(kParamDelta)->Value(), c.delta);
    EXPECT_EQ(plugin.GetCurrentPresetIdx(), 13) << "the current slot index stays";
    EXPECT_EQ(plugin.GetPresetName(13), "Drums Kick") << "renamed after the file's program name";
    // Loading sends one script for each of the six parameters.
    EXPECT_EQ(session.view.Scripts().size(), 6u) << "the page shows every value";
    // The slot now holds the loaded state.
    IByteChunk now;
    plugin.WriteStateChunk(now);
    EXPECT_TRUE(plugin.GetPresetSlot(13).chunk == now);
    plugin.RestorePreset(std::string_view("Drums Kick"));  // the renamed slot 13 comes after slot 4
    EXPECT_EQ(plugin.GetCurrentPresetIdx(), 4);
    // Back to the original factory names for the next case.
    plugin.RestorePreset(std::int32_t{13});
    plugin.ModifyCurrentPreset("Vocals");
  }
}

TEST_F(UserPresets, FilesThatAreNotOurPresetsChangeNothing) {
  plugin.RestorePreset(std::string_view("Drums Kick"));
  session.PostTagged(kMsgTagSaveUserPreset, "Good");
  const std::string good = SettingsSandbox::ReadFile(PresetPath("Good"));
  plugin.RestorePreset(std::string_view("Vocals"));

  // Returns the good file with the bytes at offset replaced in place, so its length stays the
  // same.
  auto with = [&](std::size_t offset, std::string_view bytes) {
    std::string file = good;
    file.replace(offset, bytes.size(), bytes);
    return file;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"short", good.substr(0, 15)},
      {"header-only-in-part", good.substr(0, 40)},
      {"magic", with(0, "KncC")},
      {"version", with(12, BigEndian(2))},
      {"identifier", with(16, "gCUz")},
      {"form", with(8, "FBCh")},
      {"empty", ""},
      // An intact header in front of a damaged state.
      {"state-cut-short", good.substr(0, 1000)},
      {"state-cut-to-300", good.substr(0, 300)},
      {"state-overwritten", with(200, std::string(40, '\xA5'))},
      {"state-of-a-later-version", with(good.find("\"filtersSetup\":false") + 15, "12345")},
  };
  for (const Case& c : cases) SettingsSandbox::WriteFile(PresetPath(c.name), c.bytes);
  // A directory and a name with no file are attempted too; neither may change anything.
  std::filesystem::create_directory(PresetPath("directory"));

  IByteChunk before;
  plugin.WriteStateChunk(before);
  session.view.ClearScripts();
  for (const char* name : {"short", "header-only-in-part", "magic", "version", "identifier", "form", "empty",
                           "state-cut-short", "state-cut-to-300", "state-overwritten", "state-of-a-later-version",
                           "directory", "missing"}) {
    SCOPED_TRACE(name);
    session.PostTagged(kMsgTagLoadUserPreset, name);
    IByteChunk after;
    plugin.WriteStateChunk(after);
    // A rejected file must leave the state byte for byte as it was, keep the slot's name, and send
    // no script to the page.
    EXPECT_TRUE(after == before);
    EXPECT_EQ(plugin.GetPresetName(13), "Vocals");
  }
  EXPECT_TRUE(session.view.Scripts().empty());
}

TEST_F(UserPresets, NamesThatWouldLeaveTheFolderAreRefused) {
  session.PostTagged(kMsgTagSaveUserPreset, "Safe");
  const std::string safe = SettingsSandbox::ReadFile(PresetPath("Safe"));
  // A preset file one level up, which a load of "../Outside" would reach.
  SettingsSandbox::WriteFile(session.sandbox.Root() / "Outside.fxp", safe);
  plugin.RestorePreset(std::string_view("Vocals"));
  // Discards the lists sent so far, so that the final count covers only the refused names.
  ListSent();

  const auto entriesBefore = [&] {
    std::vector<std::string> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(session.sandbox.Root()))
      entries.push_back(e.path().string());
    return entries;
  };
  const auto before = entriesBefore();
  // Path separators of either kind, the dot names, and control characters are refused for both
  // save and load.
  for (const char* name : {"../Outside", "a/b", "..", ".", "a\\b", "line\nbreak", "tab\tname", "del\x7f"}) {
    SCOPED_TRACE(name);
    session.PostTagged(kMsgTagSaveUserPreset, name);
    session.PostTagged(kMsgTagLoadUserPreset, name);
    EXPECT_EQ(plugin.GetPresetName(13), "Vocals");
    // 69.6875 is the Effect amount of "Vocals"; a successful load would have changed it.
    EXPECT_EQ(plugin.GetParam(kParamEffectAmount)->Value(), 69.6875);
  }
  EXPECT_EQ(entriesBefore(), before) << "nothing written anywhere";
  // The refused save still rescans and sends the list, as every save does.
  EXPECT_EQ(ListSent().size(), 8u);
}

TEST_F(UserPresets, ASaveIntoAMissingFolderWritesNothingAndStillSendsTheList) {
  std::filesystem::remove_all(session.sandbox.Folder());
  testing::internal::CaptureStdout();
  session.PostTagged(kMsgTagSaveUserPreset, "Vox");
  const std::string printed = testing::internal::GetCapturedStdout();
  // The failed write is reported on standard output with a line starting "Error ".
  EXPECT_THAT(printed, ::testing::StartsWith("Error "));
  EXPECT_FALSE(std::filesystem::exists(PresetPath("Vox")));
  EXPECT_THAT(ListSent(), ElementsAre("[]"));  // the rescan recreated the folder, empty
}

}  // namespace
}  // namespace vardel
