/*
 * Sets up the six parameters by index: two off/on switches, a percentage defaulting to 50, a
 * two-choice learn mode starting at Auto, and two frequency limits whose ranges meet at 1000 Hz.
 */
#include "plugin/parameters.h"

#include "platform/framework/plugin_base.h"

namespace vardel {

void InitParameters(PluginBase& plugin) {
  plugin.GetParam(kParamBypass)->InitBool("Bypass", false, "", IParam::kFlagsNone, "", "off", "on");
  plugin.GetParam(kParamDelta)->InitBool("Delta", false, "", IParam::kFlagsNone, "", "off", "on");
  plugin.GetParam(kParamEffectAmount)->InitPercentage("Effect amount", 50.0, 0.0, 100.0);
  plugin.GetParam(kParamLearnMode)->InitEnum("Learn mode", kLearnModeAuto, {"Auto", "From Play to Stop"});
  plugin.GetParam(kParamLowerLimit)->InitFrequency("Lower Limit", 20.0, 20.0, 1000.0, 0.1);
  plugin.GetParam(kParamUpperLimit)->InitFrequency("Upper Limit", 20000.0, 1000.0, 20000.0, 0.1);
}

}  // namespace vardel
