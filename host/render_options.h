#pragma once
// vardel-render's command line.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vardel::host {

struct RenderOptions {
  std::optional<std::filesystem::path> input;  // none: the demo signal is synthesised
  std::filesystem::path output;
  std::optional<std::filesystem::path> plugin;  // bundle or shared object; none: the default places
  std::optional<double> effectAmount;           // percent
  std::optional<double> lowerLimit;             // hertz
  std::optional<double> upperLimit;             // hertz
  std::optional<bool> delta;
  std::optional<std::string> learnMode;         // "Auto" or "From Play to Stop"
  std::optional<std::string> preset;
  std::optional<std::filesystem::path> saveState;
  std::optional<std::filesystem::path> loadState;
  std::optional<std::filesystem::path> report;  // "-" for standard output
  int blockSize = 512;
  bool progress = true;
  bool help = false;
};

// Either the options or a message saying what is wrong with the command line.
std::variant<RenderOptions, std::string> ParseRenderOptions(const std::vector<std::string>& args);

const char* RenderUsage();

}  // namespace vardel::host
