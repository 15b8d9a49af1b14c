#pragma once
// VardelOrvanthe's identity and fixed configuration. The deliverable being built (VST3 on Linux,
// Windows or macOS, or AAX) is chosen by the build (VARDEL_DELIVERABLE); its record
// (plugin/deliverables.h) holds the version and the idle timer's period.

#include <cstdint>
#include <string_view>

#include "plugin/deliverables.h"
#include "platform/framework/plugin_config.h"

namespace vardel {

inline constexpr std::int32_t kParamCount = 6;
inline constexpr std::int32_t kPresetCount = 14;

// The build's deliverable. An instance made for another deliverable (the AAX plug-in class)
// takes its facts from GetDeliverable() instead.
inline constexpr std::int32_t kPluginVersion = BuildDeliverableConfig().version;
inline constexpr std::string_view kPluginVersionText = BuildDeliverableConfig().versionText;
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

// The record handed to the framework base by the constructor, for the given deliverable.
PluginConfig MakePluginConfig(const DeliverableConfig& deliverable = BuildDeliverableConfig());

}  // namespace vardel
