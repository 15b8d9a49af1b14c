#pragma once
// Which analyses of a learning run may feed the peak hold. Until the run's first sound the input
// history holds silence: the zeros it starts with, or what the input gave while the host's
// transport stood still. An analysis whose window reaches back into that silence sees a sound that
// starts in the middle of its window, and the abrupt start spreads every component of the sound
// into peaks beside it, which the peak hold would keep for the whole run. So from the run's first
// sound until the window lies wholly after it, the spectra are not learned from. Later starts from
// silence within the run (drum hits) are the material itself and are learned as they come.

#include <cstdint>

#include "plugin/sample_history.h"

namespace vardel {

class FirstSoundGate {
public:
  // A new learning run: waits for its first sound again.
  void Restart() noexcept { heard_ = 0; }

  // Follows each sample appended to the analysed history. Silence is exactly zero, the digital
  // silence a stopped host sends (the history holds non-finite samples as zeros too).
  void Follow(double sample) noexcept {
    if (heard_ < SampleHistory::kLength && (heard_ > 0 || sample != 0.0)) ++heard_;
  }

  // True once the latest window of the history starts at or after the run's first sound.
  bool WindowAfterFirstSound() const noexcept { return heard_ >= SampleHistory::kLength; }

private:
  std::int32_t heard_ = 0;  // samples from the first sound on, counted up to a window's length
};

}  // namespace vardel
