/*
 * Parses the configuration text one space-separated entry at a time. Each side is split on '.'
 * into bus counts, and any malformed entry rejects the whole text.
 */
#include "platform/aax/channel_io.h"

#include <algorithm>
#include <charconv>

namespace vardel::aax {

namespace {

constexpr int kMaxBusChannels = 64;

std::optional<std::vector<int>> ParseSide(std::string_view side) {
  std::vector<int> buses;
  // An exact "0" side has no buses. Anything else must list at least one count.
  if (side == "0") return buses;
  while (true) {
    const std::size_t dot = side.find('.');
    const std::string_view bus = side.substr(0, dot);
    int channels = 0;
    // from_chars must use up the whole bus text: "2.1" gives {2, 1}, while "2." or "2x" fails.
    const auto [end, error] = std::from_chars(bus.data(), bus.data() + bus.size(), channels);
    if (bus.empty() || error != std::errc{} || end != bus.data() + bus.size() || channels < 0 ||
        channels > kMaxBusChannels) {
      return std::nullopt;
    }
    buses.push_back(channels);
    if (dot == std::string_view::npos) return buses;
    side.remove_prefix(dot + 1);
  }
}

}  // namespace

std::optional<ChannelIoLayout> ParseChannelIo(std::string_view text) {
  ChannelIoLayout layout;
  std::size_t pos = 0;
  // Runs of spaces are skipped, so "1-1  2-2" parses like "1-1 2-2".
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    const std::string_view config = text.substr(pos, end - pos);
    pos = end;
    const std::size_t dash = config.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto inputs = ParseSide(config.substr(0, dash));
    auto outputs = ParseSide(config.substr(dash + 1));
    if (!inputs || !outputs) return std::nullopt;
    layout.maxInputBuses = std::max(layout.maxInputBuses, static_cast<int>(inputs->size()));
    layout.configs.push_back({std::move(*inputs), std::move(*outputs)});
  }
  // Text that is empty or only spaces yields no configuration and is rejected.
  if (layout.configs.empty()) return std::nullopt;
  return layout;
}

}  // namespace vardel::aax
