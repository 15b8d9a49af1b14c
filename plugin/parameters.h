#pragma once
// The six parameters: indices (shared with the editor page), the values of "Learn mode", and the
// initialisation the constructor performs.

#include <cstdint>

namespace vardel {

class PluginBase;

enum EParams : std::int32_t {
  kParamEffectAmount = 0,
  kParamDelta = 1,
  kParamBypass = 2,
  kParamLearnMode = 3,
  kParamLowerLimit = 4,
  kParamUpperLimit = 5,
};

enum ELearnMode : std::int32_t {
  kLearnModeAuto = 0,
  kLearnModeFromPlayToStop = 1,
};

// Gives each parameter its name, kind, range, default, step, shape and texts.
void InitParameters(PluginBase& plugin);

}  // namespace vardel
