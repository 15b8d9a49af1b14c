#include <algorithm>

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
  // A block size of 0 (no set-up yet) leaves the countdown alone rather than dividing by it.
  if (blockSize > 0) learnCountdown = sampleRate.load() * kAutoLearnSeconds / blockSize;
  for (auto& band : bands) {
    band->RebuildForSampleRate(sampleRate);
    band->SetFilterType(kPeak);
  }
  for (auto& channel : dryBuffers) channel.assign(static_cast<std::size_t>(std::max(blockSize, 0)), 0.0);
  if (GetHost() == kHostLogic) SetTailSize(kLogicTailSamples);
}

void VardelOrvanthe::HandleParamChange(std::int32_t paramIdx, EParamSource /*source*/, std::int32_t /*sampleOffset*/) {
  switch (paramIdx) {
    case kParamEffectAmount: {
      const double amount = std::clamp(GetParam(kParamEffectAmount)->GetNormalized(), 0.0, 1.0);
      for (std::size_t i = 0; i < bands.size(); ++i) {
        if (learnedGains[i] < 0.0) bands[i]->SetBandGain(learnedGains[i] * amount);
      }
      curveDirty = true;
      break;
    }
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
