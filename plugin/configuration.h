#pragma once
// VardelOrvanthe's identity and fixed configuration. The deliverable being built (VST3 on Linux,
// Windows or macOS, or AAX; CMake option VARDEL_DELIVERABLE) decides the version, the idle timer's
// period and the bundle identifiers.

#include <cstdint>
#include <string_view>

#include "platform/framework/deliverable.h"
#include "platform/framework/plugin_config.h"

namespace vardel {

inline constexpr std::int32_t kParamCount = 6;
inline constexpr std::int32_t kPresetCount = 14;

inline constexpr std::int32_t kPluginVersion = BuildDeliverableConfig().version;
// "1.1.2" in the VST3 deliverables, "1.1.1" in the AAX one.
inline constexpr std::string_view kPluginVersionText = kPluginVersion == 0x10101 ? "1.1.1" : "1.1.2";
static_assert(kPluginVersion == 0x10101 || kPluginVersion == 0x10102);
inline constexpr std::int32_t kIdleTimerPeriodMs = BuildDeliverableConfig().idleTimerPeriodMs;

inline constexpr std::string_view kPluginName = "VardelOrvanthe";
inline constexpr std::string_view kMakerName = "Vardel";
inline constexpr std::string_view kChannelLayouts = "1-1 2-2";
inline constexpr std::int32_t kPluginUniqueId = FourCharCode("gCUy");
inline constexpr std::int32_t kPluginMakerId = FourCharCode("Vrdl");

inline constexpr std::int32_t kEditorWidth = 800;
inline constexpr std::int32_t kEditorHeight = 600;
inline constexpr std::int32_t kEditorMinWidth = 266;
inline constexpr std::int32_t kEditorMaxWidth = 2400;
inline constexpr std::int32_t kEditorMinHeight = 200;
inline constexpr std::int32_t kEditorMaxHeight = 1800;

// The record handed to the framework base by the constructor.
PluginConfig MakePluginConfig();

}  // namespace vardel
