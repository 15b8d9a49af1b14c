#pragma once
// The probe's class ID, shared by the probe module and the suites that check it. The probe lays
// it out as a module of the build's deliverable would: the GUID order for the Windows VST3.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/framework/deliverable.h"

namespace vardel::vst3::test {

inline constexpr std::array<std::uint32_t, 4> kProbeIdWords = {0x12345678, 0x9ABCDEF0, 0x50726F62, 0x65000001};
inline constexpr ClassIdByteOrder kProbeIdByteOrder = std::string_view(VARDEL_DELIVERABLE_NAME) == "win-vst3"
                                                          ? ClassIdByteOrder::kComCompatible
                                                          : ClassIdByteOrder::kMostSignificantFirst;

}  // namespace vardel::vst3::test
