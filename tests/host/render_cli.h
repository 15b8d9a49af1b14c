/*
 * Each test gets its own temporary folder, named from the process id and the test name, which
 * SetUp creates and TearDown removes. SetUp also points XDG_DATA_HOME at that folder, so the
 * program's data files go there. Render quotes the executable and every argument, runs the command
 * through the shell with stdout and stderr sent to files in that folder, and then turns the wait
 * status into a RenderRun. Each call overwrites both capture files.
 */
#pragma once
// Runs the vardel-render program and captures what it says, for the command-line tests.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vardel::host::test {

struct RenderRun {
  int exitCode = -1;
  bool crashed = false;
  std::string out;
  std::string err;
};

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream s;
  s << file.rdbuf();
  return s.str();
}

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  // Each single quote closes the quoted run, adds an escaped quote and reopens it, so it's becomes
  // 'it'\''s' and the shell passes any text through unchanged.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class RenderCliTest : public ::testing::Test {
protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("vardel-render-test-" + std::to_string(::getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    std::filesystem::create_directories(dir);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  RenderRun Render(const std::vector<std::string>& args) {
    std::string command = ShellQuote(VARDEL_RENDER_EXE);
    for (const std::string& a : args) command += " " + ShellQuote(a);
    command += " >" + ShellQuote((dir / "stdout").string()) + " 2>" + ShellQuote((dir / "stderr").string());
    const int status = std::system(command.c_str());
    RenderRun run;
    // The shell reports a signal as 128 + its number.
    run.crashed = status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) >= 128;
    // When the shell did not exit normally, exitCode stays at -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(dir / "stdout");
    run.err = Slurp(dir / "stderr");
    return run;
  }
};

}  // namespace vardel::host::test
