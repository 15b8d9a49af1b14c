// VardelOrvanthe's VST3 identity: the class its module's factory publishes, and how an instance
// is made.

#include "platform/vst3/framework_plugin.h"
#include "platform/vst3/plugin_class.h"
#include "platform/vst3/vst3_abi.h"
#include "plugin/configuration.h"
#include "plugin/vardel_orvanthe.h"

namespace vardel::vst3 {

// The interface IDs of the VST3 headers follow the platform's GUID layout; the class ID the
// deliverable publishes must be laid out the same way.
static_assert(BuildDeliverableConfig().classIdByteOrder ==
                  (V3_COM_COMPAT ? ClassIdByteOrder::kComCompatible : ClassIdByteOrder::kMostSignificantFirst),
              "the deliverable's class-ID layout is not the one of this platform's hosts");

const PluginClass& ModuleClass() {
  static const PluginClass cls{
      {0xF2AEE70D, 0x00DE4F4E, static_cast<uint32_t>(kPluginMakerId), static_cast<uint32_t>(kPluginUniqueId)},
      std::string(kPluginName),
      "Fx|Equalizer",
      std::string(kPluginVersionText),
      {std::string(kMakerName), "https://vardel.audio/", "support@vardel.audio"},
      [] { return std::unique_ptr<WrappedPlugin>(new FrameworkPlugin(NewPluginInstance(InstanceInfo{}))); },
      BuildDeliverableConfig().classIdByteOrder,
      {VARDEL_EDITOR_VIEW_FILE, std::string(kPluginName)},
  };
  return cls;
}

}  // namespace vardel::vst3
