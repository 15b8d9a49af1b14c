#pragma once
// Tags of the tagged messages between the plug-in and its editor page; no other tag travels in
// either direction. The page build (scripts/build-page.mjs) gives the page these same constants,
// read from the lines below: keep each one as `inline constexpr std::int32_t kMsgTag... = value;`.

#include <cstdint>

#include "platform/framework/web_view_editor_delegate.h"

namespace vardel {

inline constexpr std::int32_t kMsgTagResizeEditor = -99;          // page -> plug-in: {"x":w,"y":h}
inline constexpr std::int32_t kMsgTagPluginInfo = -2;             // plug-in -> page
inline constexpr std::int32_t kMsgTagParamDescription = kParamDescriptionMsgTag;  // -1, in SCMFD
inline constexpr std::int32_t kMsgTagSpectrumFrame = 90;          // plug-in -> page
inline constexpr std::int32_t kMsgTagLoadFactoryPreset = 100;     // page -> plug-in: slot name
inline constexpr std::int32_t kMsgTagLoadUserPreset = 101;        // page -> plug-in: user-preset name
inline constexpr std::int32_t kMsgTagSaveUserPreset = 102;        // page -> plug-in: user-preset name
inline constexpr std::int32_t kMsgTagUserPresetList = 200;        // plug-in -> page
inline constexpr std::int32_t kMsgTagSavePreferences = 999;       // page -> plug-in: {"dark":"<mode>"}
inline constexpr std::int32_t kMsgTagRestartLearning = 1000;      // page -> plug-in: "{}"

static_assert(kMsgTagParamDescription == -1);

}  // namespace vardel
