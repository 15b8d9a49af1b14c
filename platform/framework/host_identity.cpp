/*
 * Maps the host's reported name to an EHost by lower-casing it and searching it for each known
 * name in turn; an empty or unmatched name gives kHostUnknown.
 */
#include "platform/framework/host_identity.h"

#include <array>
#include <utility>

namespace vardel {

EHost IdentifyHost(std::string_view hostName) noexcept {
  if (hostName.empty()) return kHostUnknown;
  std::array<char, 256> lower{};
  // Only the first 256 bytes are searched, and only ASCII capitals are lowered.
  const std::size_t length = hostName.size() < lower.size() ? hostName.size() : lower.size();
  for (std::size_t i = 0; i < length; ++i) {
    const char c = hostName[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view name(lower.data(), length);
  static constexpr std::array<std::pair<std::string_view, EHost>, 8> kKnown{{
      {"logic", kHostLogic},
      {"reaper", kHostReaper},
      {"protools", kHostProTools},
      {"pro tools", kHostProTools},
      {"cubase", kHostCubase},
      {"nuendo", kHostNuendo},
      {"ableton", kHostAbletonLive},
      {"bitwig", kHostBitwig},
  }};
  // Table order decides when several names occur: the first entry found wins.
  for (const auto& [needle, host] : kKnown) {
    if (name.find(needle) != std::string_view::npos) return host;
  }
  return kHostUnknown;
}

}  // namespace vardel
