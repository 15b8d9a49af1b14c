#pragma once
// A copy of what learning has set up, taken in one short guarded phase so that other threads can
// work on it at leisure: the spectrum frame draws the cut curve from it (with a CutCurveEvaluator)
// and the state writer serialises it, neither of them holding the instance's ProcessingLock.

#include <array>
#include <cstdint>

#include "plugin/analysis_state.h"

namespace vardel {

struct LearnedBand {
  bool enabled = false;
  std::int32_t frequency = 0;  // whole hertz
  double q = 0.0;
  double gainDb = 0.0;       // the band's gain: the learned cut times "Effect amount"
  double learnedGain = 0.0;  // the learned cut in dB before scaling
};

struct LearnedStateSnapshot {
  std::int32_t sampleRate = 0;  // 0 until processing has been set up
  bool filtersSetup = false;
  bool learningComplete = false;
  std::int32_t learnCountdown = 0;  // blocks "Auto" still has to count
  std::array<LearnedBand, kBandCount> bands{};
};

}  // namespace vardel
