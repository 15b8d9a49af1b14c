#pragma once
// AAX stem formats: the channel layout of an audio port. The encoding keeps a layout index in
// the upper 16 bits and the channel count in the lower 16 bits.

#include <cstdint>

namespace vardel::aax {

using AAX_EStemFormat = std::uint32_t;

constexpr AAX_EStemFormat MakeStemFormat(std::int16_t layoutIndex, std::uint16_t channelCount) noexcept {
  return (static_cast<AAX_EStemFormat>(static_cast<std::uint16_t>(layoutIndex)) << 16) | channelCount;
}

inline constexpr AAX_EStemFormat kAaxStemFormatMono = MakeStemFormat(0, 1);
inline constexpr AAX_EStemFormat kAaxStemFormatStereo = MakeStemFormat(1, 2);
// "No format": layout index -100 and no channels (0xff9c0000).
inline constexpr AAX_EStemFormat kAaxStemFormatNone = MakeStemFormat(-100, 0);

// The default layout for a channel count; kAaxStemFormatNone where AAX has no layout for that
// many channels (0, 11 to 15, more than 16) or the count is negative.
AAX_EStemFormat StemFormatForChannelCount(int channelCount) noexcept;

}  // namespace vardel::aax
