#pragma once
// How the threads that reach one VardelOrvanthe instance stay out of each other's way.
//
// The audio thread holds the instance's ProcessingLock for the whole of ProcessAudioBlock and of
// ResetProcessing. Everything a block uses is therefore consistent for the whole block: the peak
// finder, the 50 bands (every setter, MagnitudeAt, rebuilds), learnedGains, filtersSetup,
// learningComplete, learnCountdown, the histories and the analysis buffers.
//
// What every other thread must do:
//  - Touch any of that only inside a ProcessingGuard, and only for a short phase that copies or
//    applies values (microseconds: the audio thread waits for it). A change made inside one guard
//    reaches the audio thread as a whole, between two blocks.
//  - Do the slow work outside the guard, on copies: parse documents and read files before taking
//    it; write JSON after releasing it; never evaluate band responses under it (take a
//    LearnedStateSnapshot and evaluate it with a CutCurveEvaluator on the UI thread instead).
//  - Read the published spectra (PublishedSpectrum) without the guard: every value is an atomic.
//
// The lock is re-entrant on one thread, so a guarded phase may call HandleParamChange (which takes
// the guard itself to re-apply band gains) or RestartLearning.

#include <mutex>

namespace vardel {

class ProcessingLock {
public:
  ProcessingLock() = default;
  ProcessingLock(const ProcessingLock&) = delete;
  ProcessingLock& operator=(const ProcessingLock&) = delete;

  void lock() noexcept { mutex_.lock(); }
  void unlock() noexcept { mutex_.unlock(); }
  bool try_lock() noexcept { return mutex_.try_lock(); }

private:
  std::recursive_mutex mutex_;
};

// Holds the lock for its scope.
using ProcessingGuard = std::lock_guard<ProcessingLock>;

}  // namespace vardel
