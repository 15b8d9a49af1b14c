#pragma once
// Whether the editor view program can run on this machine, asked before a host is offered an
// editor: the program is there, may be executed, and its libraries (WebKitGTK) load.

#include <string>

namespace vardel::webview {

struct ViewProgramCheck {
  bool runs = false;
  // False when the answer is a guess: the program started but how it ended cannot be known (the
  // host ignores SIGCHLD or reaps every child itself). Such an answer is "runs": a host's signal
  // set-up must not cost it the editor.
  bool certain = true;
  // What is wrong and what to do about it, for the user; empty when the program runs.
  std::string problem;
};

// Runs `program --check` (the program exits at once, with 0, once its libraries have loaded).
ViewProgramCheck CheckViewProgram(const std::string& program);

}  // namespace vardel::webview
