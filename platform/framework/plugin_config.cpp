/*
 * Turns two packed configuration fields into usable values: the version integer into dotted text,
 * and the channel-layout string into input and output counts.
 */
#include "platform/framework/plugin_config.h"

#include <charconv>

namespace vardel {

std::string VersionText(std::int32_t version) {
  // Shifting an unsigned copy stops a negative version from sign-extending, and masking keeps the
  // major number to 16 bits, so 0x010203 gives "1.2.3".
  const auto v = static_cast<std::uint32_t>(version);
  return std::to_string((v >> 16) & 0xFFFFu) + "." + std::to_string((v >> 8) & 0xFFu) + "." +
         std::to_string(v & 0xFFu);
}

std::vector<ChannelLayout> ParseChannelLayouts(std::string_view layouts) {
  std::vector<ChannelLayout> result;
  std::size_t pos = 0;
  while (pos < layouts.size()) {
    while (pos < layouts.size() && layouts[pos] == ' ') ++pos;
    std::size_t end = layouts.find(' ', pos);
    if (end == std::string_view::npos) end = layouts.size();
    const std::string_view pair = layouts.substr(pos, end - pos);
    pos = end;
    const std::size_t dash = pair.find('-');
    if (pair.empty() || dash == std::string_view::npos) continue;
    ChannelLayout layout;
    const auto in = std::from_chars(pair.data(), pair.data() + dash, layout.inputs);
    const auto out = std::from_chars(pair.data() + dash + 1, pair.data() + pair.size(), layout.outputs);
    // Each side must parse up to exactly the dash or the end, so "2-2x" and "-2" are skipped,
    // while "1-1 x 2-2" still yields two layouts.
    if (in.ec != std::errc() || in.ptr != pair.data() + dash || out.ec != std::errc() ||
        out.ptr != pair.data() + pair.size())
      continue;
    result.push_back(layout);
  }
  return result;
}

}  // namespace vardel
