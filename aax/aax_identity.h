#pragma once
// How the AAX deliverable names itself to an AAX host: the plug-in's own configuration, as AAX
// takes it.

#include <cstdint>
#include <string_view>

#include "platform/aax/four_char_code.h"
#include "plugin/deliverables.h"
#include "plugin/configuration.h"

namespace vardel {

inline constexpr std::string_view kAaxPluginName = kPluginName;
inline constexpr std::string_view kAaxManufacturerName = kMakerName;
inline constexpr aax::AAX_CTypeID kAaxManufacturerId = static_cast<aax::AAX_CTypeID>(kPluginMakerId);
inline constexpr aax::AAX_CTypeID kAaxProductId = static_cast<aax::AAX_CTypeID>(kPluginUniqueId);
// The AAX deliverable's own version, whichever deliverable the build makes.
inline constexpr std::uint32_t kAaxPackageVersion =
    static_cast<std::uint32_t>(DeliverableConfigFor(Deliverable::kWindowsAax).version);
inline constexpr std::string_view kAaxChannelIo = kChannelLayouts;
inline constexpr std::int32_t kAaxLatency = 0;
// AAX plug-in categories are bit flags; the effect claims none.
inline constexpr std::uint32_t kAaxCategory = 0;
inline constexpr const char* kAaxEffectId = "com.vardel.aax.VardelOrvanthe";

}  // namespace vardel
