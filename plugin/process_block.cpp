#include "plugin/vardel_orvanthe.h"

namespace vardel {

void VardelOrvanthe::ProcessAudioBlock(double** inputs, double** outputs, std::int32_t frames) noexcept {
  PluginBase::ProcessAudioBlock(inputs, outputs, frames);
}

void VardelOrvanthe::ResetProcessing() {
  const double hostRate = GetSampleRate();
  if (static_cast<double>(sampleRate.load()) == hostRate && GetBlockSize() == blockSize) return;
  sampleRate = static_cast<std::int32_t>(hostRate);
  blockSize = GetBlockSize();
  if (blockSize > 0) learnCountdown = sampleRate.load() * kAutoLearnSeconds / blockSize;
}

void VardelOrvanthe::HandleParamChange(std::int32_t paramIdx, EParamSource /*source*/, std::int32_t /*sampleOffset*/) {
  switch (paramIdx) {
    case kParamEffectAmount:
      curveDirty = true;
      break;
    case kParamDelta:
      deltaOn = GetParam(kParamDelta)->Value() >= 0.5;
      break;
    case kParamBypass:
      bypassOn = GetParam(kParamBypass)->Value() >= 0.5;
      break;
    case kParamLearnMode:
      learnMode = static_cast<std::int32_t>(GetParam(kParamLearnMode)->Value());
      break;
    default:
      break;
  }
}

}  // namespace vardel
