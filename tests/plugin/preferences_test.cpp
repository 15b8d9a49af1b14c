/*
 * Tests preference parsing and writing, and the settings folder that stores them. Each test builds
 * a SettingsSandbox first, so SettingsFolder::ForCurrentUser resolves inside it and nothing
 * touches the real account. ParsePreferences and PreferencesText convert between text and the mode
 * number. ReadPreferencesFile and WritePreferencesFile go through a SettingsFolder, whose
 * WriteFileAtomically replaces a file whole. The POSIX-only tests check permissions, file-size
 * failures and XDG path resolution.
 */
#include "plugin/preferences.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)  // the creation mask, file-size limits and the XDG variables are POSIX's
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "plugin/settings_folder.h"
#include "settings_sandbox.h"

namespace vardel {
namespace {

using test::SettingsSandbox;

TEST(Preferences, ParsesTheModeLeniently) {
  // Fractions truncate toward zero (1.9 gives 1, -1.9 gives -1), booleans give 1 or 0, and
  // strings, null, arrays, a top-level array, empty input or any non-space text after the object
  // give 0. Out-of-range numbers clamp to the int32 limits.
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
  // Streaming the text names the input that failed.
  for (const auto& [text, mode] : table) EXPECT_EQ(ParsePreferences(text), mode) << text;
}

TEST(Preferences, WritesExactlyTheDocument) {
  EXPECT_EQ(PreferencesText(2), R"({"dark":2})");
  // Ten bytes is exactly the object, so no newline or padding is written.
  EXPECT_EQ(PreferencesText(2).size(), 10u);
  EXPECT_EQ(PreferencesText(-7), R"({"dark":-7})");
}

TEST(Preferences, MissingFolderIsCreatedAndReadsAuto) {
  SettingsSandbox sandbox;
  const SettingsFolder folder = SettingsFolder::ForCurrentUser();
  ASSERT_EQ(folder.Path(), sandbox.Folder());
  ASSERT_FALSE(std::filesystem::exists(sandbox.Folder()));
  // Reading alone creates the missing folder, which the next assertion checks.
  EXPECT_EQ(ReadPreferencesFile(folder), kUiModeAuto);
  ASSERT_TRUE(std::filesystem::is_directory(sandbox.Folder()));
#if !defined(_WIN32)
  struct stat info {};
  ASSERT_EQ(::stat(sandbox.Folder().c_str(), &info), 0);
  // 0002 is the write bit for others.
  EXPECT_EQ(info.st_mode & 0002, 0u) << "the settings folder must not be world-writable";
#endif
}

TEST(Preferences, RoundTripReplacesTheWholeFile) {
  SettingsSandbox sandbox;
  const SettingsFolder folder = SettingsFolder::ForCurrentUser();
  ASSERT_TRUE(folder.CreateIfMissing());
  const auto file = sandbox.Folder() / "preferences.json";
  // The unknown key does not stop the read, but the write below replaces the whole file, so the
  // key is lost.
  SettingsSandbox::WriteFile(file, R"({"dark":2,"extra":"from another program"})");
  EXPECT_EQ(ReadPreferencesFile(folder), 2);

  ASSERT_TRUE(WritePreferencesFile(folder, 1));
  EXPECT_EQ(SettingsSandbox::ReadFile(file), R"({"dark":1})");
  EXPECT_EQ(ReadPreferencesFile(folder), 1);
  // Nothing but the file itself is left behind.
  std::size_t entries = 0;
  // A single entry shows that the atomic write left no temporary file.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(sandbox.Folder())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(Preferences, UnreadableOrOversizedFilesReadAsAuto) {
  SettingsSandbox sandbox;
  const SettingsFolder folder = SettingsFolder::ForCurrentUser();
  ASSERT_TRUE(folder.CreateIfMissing());
  const auto file = sandbox.Folder() / "preferences.json";

  // A directory at the file's path reads as auto instead of failing.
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
  // Writing never creates the folder; without one it only reports failure.
  EXPECT_FALSE(WritePreferencesFile(folder, 2));
  EXPECT_FALSE(std::filesystem::exists(sandbox.Folder()));

#if !defined(_WIN32)
  // A folder we may not write into keeps its old file untouched.
  ASSERT_TRUE(folder.CreateIfMissing());
  const auto file = sandbox.Folder() / "preferences.json";
  SettingsSandbox::WriteFile(file, R"({"dark":2})");
  // A disk that fills up in the middle of the write (a file-size limit binds root as well).
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, going over the limit makes the write fail with an error instead of
  // ending the test process. The old handler is put back afterwards.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = saved;
  // Four bytes is less than the ten-byte document, so the write fails partway.
  tiny.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const bool written = WritePreferencesFile(folder, 1);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(SettingsSandbox::ReadFile(file), R"({"dark":2})");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(sandbox.Folder())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"preferences.json"}) << "no temporary file stays behind";
#endif
}

#if !defined(_WIN32)
TEST(SettingsFolder, FilesFollowTheCreationMask) {
  SettingsSandbox sandbox;
  const SettingsFolder folder = SettingsFolder::ForCurrentUser();
  ASSERT_TRUE(folder.CreateIfMissing());
  // Each mode is 0666 with the mask's bits cleared, for example 0666 with 0022 cleared gives 0644.
  for (const auto& [mask, mode] : {std::pair{0077u, 0600u}, std::pair{0022u, 0644u}, std::pair{0002u, 0664u}}) {
    const mode_t previous = ::umask(mask);
    const bool written = folder.WriteFileAtomically("x.fxp", "bytes");
    ::umask(previous);
    ASSERT_TRUE(written);
    struct stat info {};
    ASSERT_EQ(::stat(folder.FilePath("x.fxp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, mode) << std::oct << mask;
  }
}
#endif

TEST(SettingsFolder, TemporaryFilesLeftByACrashAreRemovedByTheNextWrite) {
  SettingsSandbox sandbox;
  const SettingsFolder folder = SettingsFolder::ForCurrentUser();
  ASSERT_TRUE(folder.CreateIfMissing());
  // Only the old file with the ".vardel-" prefix is removed. The fresh file with that prefix and
  // the old file without it both survive, so removal needs both the prefix and the age.
  const auto stale = sandbox.Folder() / ".vardel-Ab12Cd";
  const auto inProgress = sandbox.Folder() / ".vardel-Xy34Zw";  // another process writing right now
  const auto someoneElses = sandbox.Folder() / ".hidden-note";
  for (const auto& path : {stale, inProgress, someoneElses}) SettingsSandbox::WriteFile(path, "half");
  const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(3);
  std::filesystem::last_write_time(stale, longAgo);
  std::filesystem::last_write_time(someoneElses, longAgo);

  ASSERT_TRUE(folder.WriteFileAtomically("preferences.json", R"({"dark":1})"));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(inProgress));
  EXPECT_TRUE(std::filesystem::exists(someoneElses));
}

#if !defined(_WIN32)
TEST(SettingsFolder, FollowsXdgDataHomeOrFallsBackToHome) {
  SettingsSandbox sandbox;
  // Under the sandbox the folder sits directly under Root().
  EXPECT_EQ(SettingsFolder::ForCurrentUser().Path(), sandbox.Root() / "VardelOrvanthe");

  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_DATA_HOME", "relative/path", 1);  // the XDG rules say to ignore relative paths
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(SettingsFolder::ForCurrentUser().Path(), std::filesystem::path("/home/someone/.local/share/VardelOrvanthe"));
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(SettingsFolder::ForCurrentUser().Path(), std::filesystem::path("/home/someone/.local/share/VardelOrvanthe"));
  ::setenv("HOME", home.c_str(), 1);
}

TEST(SettingsFolder, CreatesMissingParentsPrivately) {
  SettingsSandbox sandbox;
  // A fresh account: no ~/.local/share yet.
  const auto home = sandbox.Root() / "home";
  // None of home/.local/share exists yet, so every parent must be created.
  const SettingsFolder deep(home / ".local" / "share" / "VardelOrvanthe");
  const mode_t previous = ::umask(0022);
  const bool created = deep.CreateIfMissing();
  ::umask(previous);
  ASSERT_TRUE(created);
  EXPECT_TRUE(deep.Exists());
  struct stat info {};
  ASSERT_EQ(::stat((home / ".local" / "share").c_str(), &info), 0);
  // Parents the code creates get 0700 whatever the umask, while the final folder follows it: 0777
  // with 0022 cleared gives 0755.
  EXPECT_EQ(info.st_mode & 0777u, 0700u);
  ASSERT_EQ(::stat(deep.Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777u, 0755u);
  EXPECT_TRUE(deep.WriteFileAtomically("preferences.json", R"({"dark":2})"));
  // A path that cannot be a folder still fails, and creates nothing under the file.
  SettingsSandbox::WriteFile(sandbox.Root() / "a-file", "x");
  // A regular file in the middle of the path makes creation fail.
  EXPECT_FALSE(SettingsFolder(sandbox.Root() / "a-file" / "VardelOrvanthe").CreateIfMissing());
}
#endif

}  // namespace
}  // namespace vardel
