#pragma once
// Four-character codes: 32-bit identifiers written as four ASCII characters, the first one in the
// most significant byte ('gCUy' is 0x67435579). AAX type, manufacturer, product and chunk IDs
// all use them.

#include <cstdint>

namespace vardel::aax {

using AAX_CTypeID = std::uint32_t;

constexpr AAX_CTypeID FourCharCode(const char (&code)[5]) noexcept {
  return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[3]));
}

// The placeholder ID of a setup record field that nobody filled in.
inline constexpr AAX_CTypeID kAaxTypeIdNone = FourCharCode("none");

}  // namespace vardel::aax
