#pragma once
// The one plug-in instance of a fuzz target, with its settings folder beside the fuzz program
// (emptied at every start: libFuzzer ends without running exit handlers), so fuzzing never reads
// or writes the real user's presets and preferences.

#include <cstdlib>
#include <system_error>
#include <filesystem>
#include <memory>
#include <string>

#include "plugin/vardel_orvanthe.h"

namespace vardel::fuzz {

struct SandboxedPlugin {
  std::filesystem::path root;  // XDG_DATA_HOME; the settings folder is root / "VardelOrvanthe"
  std::unique_ptr<VardelOrvanthe> plugin;
};

inline SandboxedPlugin& TheSandboxedPlugin() {
  static SandboxedPlugin sandboxed = [] {
    SandboxedPlugin s;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    // Not named fuzz_*: scripts/test runs every fuzz_* file of that folder.
    s.root = program.parent_path() / ("settings-" + program.filename().string());
    std::error_code ignored;
    std::filesystem::remove_all(s.root, ignored);
    if (!std::filesystem::create_directories(s.root)) std::abort();
    ::setenv("XDG_DATA_HOME", s.root.c_str(), 1);
    s.plugin = NewPluginInstance(InstanceInfo{});
    return s;
  }();
  return sandboxed;
}

}  // namespace vardel::fuzz
