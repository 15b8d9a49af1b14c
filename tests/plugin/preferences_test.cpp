#include "plugin/preferences.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include "plugin/settings_folder.h"
#include "settings_sandbox.h"

namespace vardel {
namespace {

using test::SettingsSandbox;

TEST(Preferences, ParsesTheModeLeniently) {
  const std::pair<std::string, std::int32_t> table[] = {
      {R"({"dark":2})", 2},
      {R"({"dark":1.9})", 1},
      {R"({"dark":-1.9})", -1},
      {R"({"dark":true})", 1},
      {R"({"dark":false})", 0},
      {R"({"dark":"2"})", 0},
      {R"({})", 0},
      {"not json", 0},
      {R"({"dark":5})", 5},  // no range check: the page decides
      {" \n{\"dark\":1}\t\n", 1},
      {R"({"dark":1} x)", 0},   // text after the value
      {R"({"dark":1} // c)", 0}, // comments are not JSON
      {R"([2])", 0},
      {R"({"dark":null})", 0},
      {R"({"dark":[1]})", 0},
      {R"({"dark":1e300})", 2147483647},   // saturates instead of overflowing
      {R"({"dark":-1e300})", -2147483647 - 1},
      {R"({"dark":99999999999})", 2147483647},
      {"", 0},
      {"{\"dark\":\"\xff\"}", 0},  // ill-formed UTF-8
  };
  for (const auto& [text, mode] : table) EXPECT_EQ(ParsePreferences(text), mode) << text;
}

TEST(Preferences, WritesExactlyTheDocument) {
  EXPECT_EQ(PreferencesText(2), R"({"dark":2})");
  EXPECT_EQ(PreferencesText(2).size(), 10u);
  EXPECT_EQ(PreferencesText(-7), R"({"dark":-7})");
}

TEST(Preferences, MissingFolderIsCreatedAndReadsAuto) {
  SettingsSandbox sandbox;
  const SettingsFolder folder = SettingsFolder::ForCurrentUser();
  ASSERT_EQ(folder.Path(), sandbox.Folder());
  ASSERT_FALSE(std::filesystem::exists(sandbox.Folder()));
  EXPECT_EQ(ReadPreferencesFile(folder), kUiModeAuto);
  ASSERT_TRUE(std::filesystem::is_directory(sandbox.Folder()));
#if !defined(_WIN32)
  struct stat info {};
  ASSERT_EQ(::stat(sandbox.Folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0002, 0u) << "the settings folder must not be world-writable";
#endif
}

TEST(Preferences, RoundTripReplacesTheWholeFile) {
  SettingsSandbox sandbox;
  const SettingsFolder folder = SettingsFolder::ForCurrentUser();
  ASSERT_TRUE(folder.CreateIfMissing());
  const auto file = sandbox.Folder() / "preferences.json";
  SettingsSandbox::WriteFile(file, R"({"dark":2,"extra":"from another program"})");
  EXPECT_EQ(ReadPreferencesFile(folder), 2);

  ASSERT_TRUE(WritePreferencesFile(folder, 1));
  EXPECT_EQ(SettingsSandbox::ReadFile(file), R"({"dark":1})");
  EXPECT_EQ(ReadPreferencesFile(folder), 1);
  // Nothing but the file itself is left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(sandbox.Folder())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(Preferences, UnreadableOrOversizedFilesReadAsAuto) {
  SettingsSandbox sandbox;
  const SettingsFolder folder = SettingsFolder::ForCurrentUser();
  ASSERT_TRUE(folder.CreateIfMissing());
  const auto file = sandbox.Folder() / "preferences.json";

  std::filesystem::create_directory(file);  // a folder where the file should be
  EXPECT_EQ(ReadPreferencesFile(folder), kUiModeAuto);
  std::filesystem::remove(file);

  std::string padded = R"({"dark":2})";
  padded.resize(kLargestPreferencesFile, ' ');  // white space after the value is allowed
  SettingsSandbox::WriteFile(file, padded);
  EXPECT_EQ(ReadPreferencesFile(folder), 2);
  SettingsSandbox::WriteFile(file, padded + " ");
  EXPECT_EQ(ReadPreferencesFile(folder), kUiModeAuto);
}

TEST(Preferences, WritingNeverCreatesTheFolderNorHalfAFile) {
  SettingsSandbox sandbox;
  const SettingsFolder folder = SettingsFolder::ForCurrentUser();
  EXPECT_FALSE(WritePreferencesFile(folder, 2));
  EXPECT_FALSE(std::filesystem::exists(sandbox.Folder()));

#if !defined(_WIN32)
  // A folder we may not write into keeps its old file untouched.
  ASSERT_TRUE(folder.CreateIfMissing());
  const auto file = sandbox.Folder() / "preferences.json";
  SettingsSandbox::WriteFile(file, R"({"dark":2})");
  std::filesystem::permissions(sandbox.Folder(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::geteuid() != 0) {
    EXPECT_FALSE(WritePreferencesFile(folder, 1));
    EXPECT_EQ(SettingsSandbox::ReadFile(file), R"({"dark":2})");
  }
  std::filesystem::permissions(sandbox.Folder(), std::filesystem::perms::owner_all);
#endif
}

#if !defined(_WIN32)
TEST(SettingsFolder, FollowsXdgDataHomeOrFallsBackToHome) {
  SettingsSandbox sandbox;
  EXPECT_EQ(SettingsFolder::ForCurrentUser().Path(), sandbox.Root() / "VardelOrvanthe");

  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_DATA_HOME", "relative/path", 1);  // the XDG rules say to ignore relative paths
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(SettingsFolder::ForCurrentUser().Path(), std::filesystem::path("/home/someone/.local/share/VardelOrvanthe"));
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(SettingsFolder::ForCurrentUser().Path(), std::filesystem::path("/home/someone/.local/share/VardelOrvanthe"));
  ::setenv("HOME", home.c_str(), 1);
}
#endif

TEST(SettingsFolder, CreatesOneLevelOnly) {
  SettingsSandbox sandbox;
  const SettingsFolder deep(sandbox.Root() / "missing-parent" / "VardelOrvanthe");
  EXPECT_FALSE(deep.CreateIfMissing());
  EXPECT_FALSE(std::filesystem::exists(sandbox.Root() / "missing-parent"));
}

}  // namespace
}  // namespace vardel
