#pragma once
// Four-character codes as AAX takes them: unsigned 32-bit IDs (type, manufacturer, product and
// chunk IDs), first character in the most significant byte.

#include <cstdint>

#include "platform/framework/plugin_config.h"

namespace vardel::aax {

using AAX_CTypeID = std::uint32_t;

constexpr AAX_CTypeID FourCharCode(const char (&code)[5]) noexcept {
  return static_cast<AAX_CTypeID>(vardel::FourCharCode(code));
}

// The placeholder ID of a setup record field that nobody filled in.
inline constexpr AAX_CTypeID kAaxTypeIdNone = FourCharCode("none");

}  // namespace vardel::aax
