#pragma once
// Points the settings folder of the instances a benchmark runs at a temporary directory of its
// own (through XDG_DATA_HOME), so a run neither reads nor leaves a user's settings; removed again
// with the object.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vardel::bench {

struct TemporarySettings {
  TemporarySettings() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vardel-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
  }
  ~TemporarySettings() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  TemporarySettings(const TemporarySettings&) = delete;
  TemporarySettings& operator=(const TemporarySettings&) = delete;
  std::string root;
};

}  // namespace vardel::bench
