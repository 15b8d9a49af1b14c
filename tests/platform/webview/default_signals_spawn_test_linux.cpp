// A child started with these attributes runs with nothing blocked and nothing ignored, whatever
// the starting thread blocks and ignores. cat reports its own set-up from /proc and changes none.

#include "platform/webview/default_signals_spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace vardel::webview {
namespace {

struct ChildSignals {
  std::uint64_t blocked = 0;
  std::uint64_t ignored = 0;
};

// Starts cat on its own /proc status (with the given attributes, or none) and reads the masks.
ChildSignals StartAndRead(const posix_spawnattr_t* attributes) {
  const auto output = std::filesystem::temp_directory_path() / ("default-signals-spawn-" + std::to_string(::getpid()));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char* argv[] = {const_cast<char*>("cat"), const_cast<char*>("/proc/self/status"), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, "/bin/cat", &actions, attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  ChildSignals found;
  std::ifstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("SigBlk:", 0) == 0) found.blocked = std::strtoull(line.c_str() + 7, nullptr, 16);
    if (line.rfind("SigIgn:", 0) == 0) found.ignored = std::strtoull(line.c_str() + 7, nullptr, 16);
  }
  std::filesystem::remove(output);
  return found;
}

constexpr std::uint64_t Bit(int signal) { return std::uint64_t{1} << (signal - 1); }

TEST(DefaultSignalsSpawnTest, TheChildKeepsNoneOfTheParentsBlockedOrIgnoredSignals) {
  sigset_t block, previousMask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &block, &previousMask);
  struct sigaction ignore = {};
  struct sigaction previousPipe = {};
  struct sigaction previousUser2 = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previousPipe);
  ::sigaction(SIGUSR2, &ignore, &previousUser2);

  const ChildSignals inherited = StartAndRead(nullptr);
  const DefaultSignalsSpawn defaults;
  const ChildSignals started = StartAndRead(defaults.Attributes());

  ::sigaction(SIGUSR2, &previousUser2, nullptr);
  ::sigaction(SIGPIPE, &previousPipe, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

  // Without the attributes the child inherits both: the fixture shows what is being undone.
  EXPECT_TRUE(inherited.blocked & Bit(SIGUSR1));
  EXPECT_TRUE(inherited.ignored & Bit(SIGPIPE));
  EXPECT_TRUE(inherited.ignored & Bit(SIGUSR2));
  // Signals 1 to 31: the C library keeps the next two for its threads and leaves them as they were.
  constexpr std::uint64_t standard = Bit(32) - 1;
  EXPECT_EQ(started.blocked & standard, 0u);
  EXPECT_EQ(started.ignored & standard, 0u);
}

}  // namespace
}  // namespace vardel::webview
