#pragma once
// How the AAX deliverable names itself to an AAX host.

#include <cstdint>

#include "platform/aax/four_char_code.h"

namespace vardel {

inline constexpr const char* kAaxPluginName = "VardelOrvanthe";
inline constexpr const char* kAaxManufacturerName = "Vardel";
inline constexpr aax::AAX_CTypeID kAaxManufacturerId = aax::FourCharCode("Vrdl");
inline constexpr aax::AAX_CTypeID kAaxProductId = aax::FourCharCode("gCUy");
// Version 1.1.1: major in the upper 16 bits, minor in bits 8 to 15, patch in bits 0 to 7.
inline constexpr std::uint32_t kAaxPackageVersion = 0x10101;
inline constexpr const char* kAaxChannelIo = "1-1 2-2";
inline constexpr std::int32_t kAaxLatency = 0;
// AAX plug-in categories are bit flags; the effect claims none.
inline constexpr std::uint32_t kAaxCategory = 0;
inline constexpr const char* kAaxEffectId = "com.vardel.aax.VardelOrvanthe";

}  // namespace vardel
