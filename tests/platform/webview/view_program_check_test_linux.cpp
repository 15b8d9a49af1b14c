// Whether the view program can run, asked of small stand-in programs written for each case: the
// message must say what is wrong with the file, and a host's SIGCHLD set-up must not decide it.

#include "platform/webview/view_program_check.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vardel::webview {
namespace {

class ViewProgramCheckTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("view-program-check-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A shell script with the given body and file mode.
  std::string Program(const std::string& name, const std::string& body, mode_t mode = 0755) {
    const auto path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), mode);
    return path.string();
  }

  std::filesystem::path dir_;
};

TEST_F(ViewProgramCheckTest, TheMessageSaysWhatIsWrongWithTheProgram) {
  const struct {
    const char* name;
    std::string program;
    const char* says;  // "" when it runs
    const char* mustNotSay;
    bool namesPlace;
  } cases[] = {
      {"runs", Program("runs", "exit 0"), "", "", false},
      {"missing", (dir_ / "absent").string(), "is missing (", "not executable", true},
      {"not executable", Program("plain", "exit 0", 0644), "is not executable", "missing", true},
      // The dynamic loader's status when a library (WebKitGTK) cannot be found.
      {"no runtime", Program("no-runtime", "exit 127"), "needs WebKitGTK 4.1", "missing", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ViewProgramCheck check = CheckViewProgram(c.program);
    EXPECT_EQ(check.runs, *c.says == '\0');
    EXPECT_TRUE(check.certain);
    if (check.runs) {
      EXPECT_EQ(check.problem, "");
      continue;
    }
    EXPECT_NE(check.problem.find(c.says), std::string::npos) << check.problem;
    EXPECT_EQ(check.problem.find(c.mustNotSay), std::string::npos) << check.problem;
    EXPECT_EQ(check.problem.find(c.program) != std::string::npos, c.namesPlace) << check.problem;
  }
}

// A host that ignores SIGCHLD has its children reaped by the kernel: how the check ended cannot be
// read, and that must not read as a missing runtime.
TEST_F(ViewProgramCheckTest, AHostIgnoringSigchldStillGetsTheEditor) {
  const std::string program = Program("runs", "exit 0");
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGCHLD, &ignore, &previous);
  const ViewProgramCheck check = CheckViewProgram(program);
  ::sigaction(SIGCHLD, &previous, nullptr);
  EXPECT_TRUE(check.runs) << check.problem;
  EXPECT_FALSE(check.certain) << "a guess, to be asked again";
  EXPECT_EQ(check.problem, "");
}

}  // namespace
}  // namespace vardel::webview
