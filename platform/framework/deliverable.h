#pragma once
// The few facts in which the shipped builds of the one source differ. Each build compiles one
// deliverable (CMake option VARDEL_DELIVERABLE); the records of all of them stay available so that
// a wrapper can name its own (the AAX wrapper always speaks as the AAX deliverable) and tests can
// check every deliverable in one build.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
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

inline constexpr std::array<DeliverableConfig, 4> kDeliverables = {{
    // The Linux bundle this project ships and tests: the Windows VST3's behaviour with the class-ID
    // byte order of the non-Windows hosts.
    {Deliverable::kLinuxVst3, "VardelOrvanthe.vst3", "linux-vst3", 0x10102, "1.1.2", 50,
     ClassIdByteOrder::kMostSignificantFirst, FrameFrequencyMethod::kDivideByTen, false, false},
    {Deliverable::kWindowsVst3, "VardelOrvanthe-vst3", "win-vst3", 0x10102, "1.1.2", 50, ClassIdByteOrder::kComCompatible,
     FrameFrequencyMethod::kDivideByTen, true, false},
    {Deliverable::kMacVst3, "VardelOrvanthe_vst3", "mac-vst3", 0x10102, "1.1.2", 20, ClassIdByteOrder::kMostSignificantFirst,
     FrameFrequencyMethod::kMultiplyByTenth, false, true},
    {Deliverable::kWindowsAax, "VardelOrvanthe-aax", "aax", 0x10101, "1.1.1", 50, ClassIdByteOrder::kNoVst3Class,
     FrameFrequencyMethod::kDivideByTen, true, false},
}};

constexpr const DeliverableConfig& DeliverableConfigFor(Deliverable deliverable) noexcept {
  for (const DeliverableConfig& config : kDeliverables) {
    if (config.deliverable == deliverable) return config;
  }
  return kDeliverables[0];
}

constexpr std::optional<Deliverable> DeliverableFromBuildName(std::string_view buildName) noexcept {
  for (const DeliverableConfig& config : kDeliverables) {
    if (config.buildName == buildName) return config.deliverable;
  }
  return std::nullopt;
}

#ifndef VARDEL_DELIVERABLE_NAME
#define VARDEL_DELIVERABLE_NAME "linux-vst3"
#endif
static_assert(DeliverableFromBuildName(VARDEL_DELIVERABLE_NAME).has_value(),
              "VARDEL_DELIVERABLE must be linux-vst3, win-vst3, mac-vst3 or aax");

// The deliverable this build makes.
inline constexpr Deliverable kBuildDeliverable = *DeliverableFromBuildName(VARDEL_DELIVERABLE_NAME);

constexpr const DeliverableConfig& BuildDeliverableConfig() noexcept { return DeliverableConfigFor(kBuildDeliverable); }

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

// The spectrum frame's points lie at 20 * 1000^(i / 255) Hz, kept in whole tenths of a hertz.
inline std::int64_t FramePointTenths(std::int32_t pointIndex) noexcept {
  const double hz = std::pow(10.0, pointIndex * 0.011764705882352941 + 1.3010299956639813);
  return static_cast<std::int64_t>(std::floor(10.0 * hz));
}

// The frequency the frame shows for a point of `tenths` tenths of a hertz.
inline double FramePointFrequency(FrameFrequencyMethod method, std::int64_t tenths) noexcept {
  const auto g = static_cast<double>(tenths);
  return method == FrameFrequencyMethod::kDivideByTen ? g / 10.0 : g * 0.1;
}

// The transform bin nearest to that frequency (halves away from zero) for a transform of fftSize
// points at sampleRate.
inline std::int64_t FramePointBin(FrameFrequencyMethod method, std::int64_t tenths, double sampleRate,
                                  std::int32_t fftSize) noexcept {
  const auto g = static_cast<double>(tenths);
  const double bin = method == FrameFrequencyMethod::kDivideByTen
                         ? (g / 10.0) * fftSize / sampleRate
                         : g * (fftSize * 0.1) / sampleRate;
  return static_cast<std::int64_t>(std::round(bin));
}

}  // namespace vardel
