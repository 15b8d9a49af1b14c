#pragma once
// The record of the few facts in which the shipped builds of one source differ (file name, version,
// idle timer, class-ID byte order, ...). The product fills one record per deliverable; a build
// compiles one of them.

#include <array>
#include <cstdint>
#include <string_view>

namespace vardel {

enum class Deliverable { kLinuxVst3, kWindowsVst3, kMacVst3, kWindowsAax };

// How a VST3 class ID's four 32-bit words become its 16 bytes.
enum class ClassIdByteOrder {
  kMostSignificantFirst,  // every word most significant byte first (macOS and Linux hosts)
  kComCompatible,         // the GUID layout Windows hosts read: first word and the halves of the second little-endian
  kNoVst3Class,           // the AAX deliverable publishes no VST3 class
};

// How the spectrum frame turns a point's frequency in tenths of a hertz (g) into its frequency and
// its bin. The two give the same values but for the last digit of a few of them.
enum class FrameFrequencyMethod {
  kDivideByTen,     // frequency g / 10, bin from frequency * 8192 / sample rate
  kMultiplyByTenth, // frequency g * 0.1, bin from g * 819.2 / sample rate
};

struct DeliverableConfig {
  Deliverable deliverable;
  std::string_view name;       // the shipped file's name
  std::string_view buildName;  // the value of the CMake option that selects it
  std::int32_t version;        // major << 16 | minor << 8 | patch
  std::string_view versionText;  // the same version as "major.minor.patch"
  std::int32_t idleTimerPeriodMs;
  ClassIdByteOrder classIdByteOrder;
  FrameFrequencyMethod frameFrequencies;
  // When the web view is ready, the editor size the host scaled up for a high-DPI display is divided
  // by the display scale again.
  bool dividesEditorSizeByDisplayScale;
  // Bundle and app-group identifiers are reverse-DNS names (macOS); empty elsewhere.
  bool reverseDnsIdentifiers;
};

// The 16 bytes of a VST3 class ID in the given order; all zero for kNoVst3Class.
constexpr std::array<std::uint8_t, 16> ClassIdBytes(const std::array<std::uint32_t, 4>& words,
                                                    ClassIdByteOrder order) noexcept {
  std::array<std::uint8_t, 16> bytes{};
  if (order == ClassIdByteOrder::kNoVst3Class) return bytes;
  auto byteOf = [](std::uint32_t word, int shift) { return static_cast<std::uint8_t>((word >> shift) & 0xffu); };
  for (std::size_t w = 0; w < 4; ++w) {
    for (std::size_t b = 0; b < 4; ++b) bytes[w * 4 + b] = byteOf(words[w], 24 - 8 * static_cast<int>(b));
  }
  if (order == ClassIdByteOrder::kComCompatible) {
    // GUID layout: a 32-bit and two 16-bit fields in little-endian order, then eight plain bytes.
    for (std::size_t b = 0; b < 4; ++b) bytes[b] = byteOf(words[0], 8 * static_cast<int>(b));
    bytes[4] = byteOf(words[1], 16);
    bytes[5] = byteOf(words[1], 24);
    bytes[6] = byteOf(words[1], 0);
    bytes[7] = byteOf(words[1], 8);
  }
  return bytes;
}

}  // namespace vardel
