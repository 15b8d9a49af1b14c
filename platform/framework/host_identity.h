#pragma once
// Which host the plug-in runs in, identified from the host's own name. Only hosts whose quirks the
// plug-in answers are listed.

#include <cstdint>
#include <string_view>

namespace vardel {

enum EHost : std::int32_t {
  kHostUninit = -1,
  kHostUnknown = 0,
  kHostReaper = 1,
  kHostProTools = 2,
  kHostCubase = 3,
  kHostNuendo = 4,
  kHostAbletonLive = 9,
  kHostBitwig = 20,
  kHostLogic = 21,
};

// Searches the lower-cased name for known names ("logic", "reaper", ...).
EHost IdentifyHost(std::string_view hostName) noexcept;

}  // namespace vardel
