/*
 * Checks whether the editor view program can run here by testing that the path exists and is
 * executable, then spawning it with "--check" and its three standard streams on /dev/null and
 * waiting for it to end. Each failure returns runs false with a message for the user that ends in
 * the shared kInstead sentence. A child whose ending cannot be collected gives runs true with
 * certain false.
 */
#include "platform/webview/view_program_check.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/webview/default_signals_spawn.h"

extern char** environ;

namespace vardel::webview {
namespace {

constexpr const char* kInstead = "; the host shows its generic controls instead.";

// Every failure result has runs false and certain true, since the check saw the failure itself.
ViewProgramCheck Problem(std::string problem) { return {false, true, std::move(problem)}; }

}  // namespace

ViewProgramCheck CheckViewProgram(const std::string& program) {
  struct stat info {};
  // Any stat failure counts as missing; an empty path skips stat and is named by a placeholder
  // instead of a blank.
  if (program.empty() || ::stat(program.c_str(), &info) != 0) {
    const std::string place = program.empty() ? "its place is unknown" : program;
    return Problem("the editor view program is missing (" + place + ")" + kInstead + " Reinstall the plug-in bundle.");
  }
  // Only a regular file is tested with access; anything else that exists goes on to the spawn,
  // whose failure then reports it.
  if (S_ISREG(info.st_mode) && ::access(program.c_str(), X_OK) != 0) {
    return Problem("the editor view program " + program + " is not executable" + kInstead +
                   " Make it executable (chmod +x) or reinstall the plug-in bundle.");
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Checked the way it will be started: with the default signal set-up, whatever the host's.
  const DefaultSignalsSpawn defaultSignals;
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--check"), nullptr};
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, hence strerror(spawned) below.
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, defaultSignals.Attributes(), argv, environ);
  // The actions are destroyed on both outcomes, before any return.
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return Problem("the editor view program cannot be started (" + program + ": " + std::strerror(spawned) + ")" +
                   kInstead + " Reinstall the plug-in bundle.");
  }
  int status = 0;
  pid_t done = 0;
  // Only an interrupted wait is retried; any other waitpid failure ends the loop with done below
  // zero.
  while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // The child was started, but its ending was reaped elsewhere or cannot be waited for, so the
  // answer is runs, not certain.
  if (done != pid) return {true, false, {}};
  // Only a normal exit with status 0 passes; a nonzero status or death by a signal falls through.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, true, {}};
  return Problem(std::string("the editor needs WebKitGTK 4.1 (Debian and Ubuntu: libwebkit2gtk-4.1-0, Fedora: "
                             "webkit2gtk4.1, Arch: webkit2gtk-4.1)") +
                 kInstead);
}

}  // namespace vardel::webview
