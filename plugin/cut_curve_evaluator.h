#pragma once
// Evaluates the combined response of the learned bands from a LearnedStateSnapshot, on a band of
// its own, so that the UI thread can draw the cut curve (256 points times 50 bands) without
// holding the instance's ProcessingLock or touching the bands the audio thread filters with.
// One evaluator per UI-side user; it is not shared between threads.

#include <cstdint>
#include <memory>

#include "dsp/eq_band.h"
#include "plugin/learned_state_snapshot.h"

namespace vardel {

class CutCurveEvaluator {
public:
  CutCurveEvaluator();
  ~CutCurveEvaluator();
  CutCurveEvaluator(const CutCurveEvaluator&) = delete;
  CutCurveEvaluator& operator=(const CutCurveEvaluator&) = delete;

  // magnitudes[i] = the product, over the snapshot's bands in index order, of each band's linear
  // magnitude at hz[i] (1 for a disabled band): exactly what the instance's own bands report.
  // A snapshot without a sample rate gives 1 everywhere.
  void Evaluate(const LearnedStateSnapshot& snapshot, const double* hz, int count, double* magnitudes);

private:
  std::unique_ptr<eqBand> band_;
  std::int32_t rate_ = 0;
};

}  // namespace vardel
