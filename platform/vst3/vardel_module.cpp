// VardelOrvanthe's VST3 identity: the class its module's factory publishes, and how an instance
// is made.

#include "platform/vst3/framework_plugin.h"
#include "platform/vst3/plugin_class.h"
#include "plugin/configuration.h"
#include "plugin/vardel_orvanthe.h"

namespace vardel::vst3 {

const PluginClass& ModuleClass() {
  static const PluginClass cls{
      {0xF2AEE70D, 0x00DE4F4E, static_cast<uint32_t>(kPluginMakerId), static_cast<uint32_t>(kPluginUniqueId)},
      BuildDeliverableConfig().classIdByteOrder,
      std::string(kPluginName),
      "Fx|Equalizer",
      std::string(kPluginVersionText),
      {std::string(kMakerName), "https://vardel.audio/", "support@vardel.audio"},
      [] { return std::unique_ptr<WrappedPlugin>(new FrameworkPlugin(NewPluginInstance(InstanceInfo{}))); },
  };
  return cls;
}

}  // namespace vardel::vst3
