// The version is set once, in CMake; the page's package files must say the same.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "plugin/product_version.h"

namespace vardel::test {
namespace {

// Failure to open the file is reported without stopping the test, and parsing with exceptions off
// returns a discarded value instead of throwing on malformed input.
nlohmann::json ReadJson(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << path;
  return nlohmann::json::parse(file, nullptr, false);
}

TEST(ProductVersion, TextAndNumberAgree) {
  const std::string text(kProductVersionText);
  std::istringstream in(text);
  int major = 0, minor = 0, patch = 0;
  char dot1 = 0, dot2 = 0;
  in >> major >> dot1 >> minor >> dot2 >> patch;
  // Each part takes one byte above the next: version 1.2.3 gives (1 << 16) | (2 << 8) | 3 = 66051.
  EXPECT_EQ(kProductVersion, (major << 16) | (minor << 8) | patch) << text;
}

TEST(ProductVersion, PackageFilesCarryTheProjectVersion) {
  const nlohmann::json package = ReadJson(VARDEL_SOURCE_DIR "/package.json");
  EXPECT_EQ(package.value("version", ""), kProductVersionText) << "package.json";
  const nlohmann::json lock = ReadJson(VARDEL_SOURCE_DIR "/package-lock.json");
  EXPECT_EQ(lock.value("version", ""), kProductVersionText) << "package-lock.json";
  // The lockfile lists the root package again under the empty key of "packages", so that version
  // is checked too.
  EXPECT_EQ(lock["packages"][""].value("version", ""), kProductVersionText) << "package-lock.json, root package";
}

}  // namespace
}  // namespace vardel::test
