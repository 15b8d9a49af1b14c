// The preferences reader takes whatever a user (or another program) left in "preferences.json".
// Any text must give a mode without crashing, and every mode written must read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plugin/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::int32_t mode = vardel::ParsePreferences(text);
  if (vardel::ParsePreferences(vardel::PreferencesText(mode)) != mode) std::abort();
  return 0;
}
