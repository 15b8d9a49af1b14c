/*
 * Fills the framework's PluginConfig for one deliverable. The version, idle timer period and
 * display-scale rule come from the deliverable record, and the record's reverseDnsIdentifiers flag
 * decides whether bundle identifiers are set. Every other field comes from the constants in
 * configuration.h or is fixed here, so it is the same for all deliverables.
 */
#include "plugin/configuration.h"

#include <string>

namespace vardel {

PluginConfig MakePluginConfig(const DeliverableConfig& deliverable) {
  PluginConfig config;
  config.paramCount = kParamCount;
  config.presetCount = kPresetCount;
  config.channelLayouts = std::string(kChannelLayouts);
  config.pluginName = std::string(kPluginName);
  // The product name is the plug-in name.
  config.productName = std::string(kPluginName);
  config.makerName = std::string(kMakerName);
  config.version = deliverable.version;
  config.uniqueId = kPluginUniqueId;
  config.makerId = kPluginMakerId;
  // Reported latency is always zero.
  config.latency = 0;
  config.takesMidiInput = false;
  config.sendsMidiOutput = false;
  config.midiPolyphonicExpression = false;
  config.stateChunks = true;
  config.pluginKind = PluginKind::kEffect;
  config.hasEditor = true;
  config.editorWidth = kEditorWidth;
  config.editorHeight = kEditorHeight;
  config.minWidth = kEditorMinWidth;
  config.maxWidth = kEditorMaxWidth;
  config.minHeight = kEditorMinHeight;
  config.maxHeight = kEditorMaxHeight;
  // The page resizes itself through its own message; hosts may not drag the editor's size.
  config.hostMayResize = false;
  config.idleTimerPeriodMs = deliverable.idleTimerPeriodMs;
  config.dividesEditorSizeByDisplayScale = deliverable.dividesEditorSizeByDisplayScale;
  // Without the flag, bundleId and appGroupId keep whatever PluginConfig gives them by default.
  if (deliverable.reverseDnsIdentifiers) {
    config.bundleId = "com.vardel.vst3.VardelOrvanthe";
    config.appGroupId = "group.com.vardel.VardelOrvanthe";
  }
  return config;
}

}  // namespace vardel
