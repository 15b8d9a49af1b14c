/*
 * Passes each row of the factory preset table, in order, to the plug-in's MakePreset with its six
 * parameter values.
 */
#include "plugin/factory_presets.h"

#include "platform/framework/plugin_base.h"

namespace vardel {

void MakeFactoryPresets(PluginBase& plugin) {
  for (const FactoryPreset& preset : FactoryPresetTable) {
    plugin.MakePreset(preset.name, preset.effectAmount, preset.delta, preset.bypass, preset.learnMode,
                      preset.lowerLimit, preset.upperLimit);
  }
}

}  // namespace vardel
