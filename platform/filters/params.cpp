/*
 * Maps each parameter identifier to its names and default.
 */
#include "platform/filters/params.h"

namespace Dsp {

ParamInfo GetParamInfo(ParamID id, bool centreFrequency) noexcept {
  switch (id) {
    case idSampleRate: return {id, "Fs", "Sample Rate", 44100};
    case idFrequency:
      // Only the frequency's long name depends on whether the design centres on it.
      return {id, "Fc", centreFrequency ? "Center Frequency" : "Cutoff Frequency", 2000};
    case idQ: return {id, "Q", "Resonance", 1};
    case idBandwidth: return {id, "BW", "Bandwidth (Octaves)", 1};
    case idBandwidthHz: return {id, "BW", "Bandwidth (Hz)", 500};
    case idGain: return {id, "Gain", "Gain", -6};
    case idSlope: return {id, "Slope", "Slope", 1};
    case idOrder: return {id, "Order", "Order", 1};
  }
  // Any value outside the enum gets empty names and default 0.
  return {id, "", "", 0};
}

}  // namespace Dsp
