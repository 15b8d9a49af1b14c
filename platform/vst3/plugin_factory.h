#pragma once
// The module's VST3 plug-in factory: vendor information and the one class of ModuleClass().

#include "platform/vst3/vst3_abi.h"

namespace vardel::vst3 {

// The factory, created on first use and shared by every later call until the last reference
// goes; each call adds a reference that belongs to the caller. nullptr when memory runs out.
v3_plugin_factory** AcquireFactory() noexcept;

// The class ID of ModuleClass() in the byte order its record names.
void ModuleClassId(v3_tuid out) noexcept;

inline constexpr const char* kSdkVersion = "VST 3.7.7";
inline constexpr const char* kAudioEffectCategory = "Audio Module Class";
inline constexpr int32_t kManyInstances = 0x7FFFFFFF;
inline constexpr int32_t kFactoryUnicode = 16;

}  // namespace vardel::vst3
