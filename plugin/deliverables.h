#pragma once
// The product's deliverables, one record each. Each build compiles one deliverable (CMake option
// VARDEL_DELIVERABLE); the records of all of them stay available so that a wrapper can name its own
// (the AAX wrapper always speaks as the AAX deliverable) and tests can check every deliverable in
// one build.

#include <array>
#include <optional>
#include <string_view>

#include "platform/framework/deliverable.h"
#include "plugin/product_version.h"

namespace vardel {

inline constexpr std::array<DeliverableConfig, 4> kDeliverables = {{
    // The Linux bundle this project ships and tests: the Windows VST3's behaviour with the class-ID
    // byte order of the non-Windows hosts.
    {Deliverable::kLinuxVst3, "VardelOrvanthe.vst3", "linux-vst3", kProductVersion, kProductVersionText, 50,
     ClassIdByteOrder::kMostSignificantFirst, FrameFrequencyMethod::kDivideByTen, false, false},
    {Deliverable::kWindowsVst3, "VardelOrvanthe-vst3", "win-vst3", kProductVersion, kProductVersionText, 50,
     ClassIdByteOrder::kComCompatible, FrameFrequencyMethod::kDivideByTen, true, false},
    {Deliverable::kMacVst3, "VardelOrvanthe_vst3", "mac-vst3", kProductVersion, kProductVersionText, 20,
     ClassIdByteOrder::kMostSignificantFirst, FrameFrequencyMethod::kMultiplyByTenth, false, true},
    {Deliverable::kWindowsAax, "VardelOrvanthe-aax", "aax", kAaxProductVersion, kAaxProductVersionText, 50,
     ClassIdByteOrder::kNoVst3Class, FrameFrequencyMethod::kDivideByTen, true, false},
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

}  // namespace vardel
