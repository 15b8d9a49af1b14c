#pragma once
// The one audio-effect class a module publishes through its factory.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/framework/deliverable.h"
#include "platform/vst3/editor_view.h"
#include "platform/vst3/wrapped_plugin.h"

namespace vardel::vst3 {

struct VendorInfo {
  std::string vendor;
  std::string url;
  std::string email;
};

struct PluginClass {
  // The four 32-bit words of the class ID; the factory lays them out in idByteOrder.
  std::array<uint32_t, 4> idWords{};
  std::string name;
  std::string subCategories;
  std::string version;
  VendorInfo vendor;
  // Builds a new plug-in; may throw (construction failure hands the host no instance).
  std::unique_ptr<WrappedPlugin> (*create)() = nullptr;
  // The layout the deliverable's hosts read: each word most significant byte first on Linux and
  // macOS, a GUID's on Windows.
  ClassIdByteOrder idByteOrder = ClassIdByteOrder::kMostSignificantFirst;
  EditorViewProgram editorView;
};

// Defined once per module: the class that module's factory publishes.
const PluginClass& ModuleClass();

}  // namespace vardel::vst3
