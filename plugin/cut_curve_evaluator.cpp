/*
 * Computes the cut curve on a private one-channel peak band. Each enabled learned band in turn is
 * copied into it and multiplies its magnitude into every point. The band is rebuilt only when the
 * snapshot's sample rate differs from the last one used.
 */
#include "plugin/cut_curve_evaluator.h"

namespace vardel {

CutCurveEvaluator::CutCurveEvaluator() : band_(std::make_unique<eqBand>()) {
  band_->SetBandChannelCount(1);
  band_->SetFilterType(kPeak);
}

CutCurveEvaluator::~CutCurveEvaluator() = default;

void CutCurveEvaluator::Evaluate(const LearnedStateSnapshot& snapshot, const double* hz, int count,
                                 double* magnitudes) {
  for (int i = 0; i < count; ++i) magnitudes[i] = 1.0;
  // The magnitudes are already 1 here, so a zero or negative rate returns a flat curve.
  if (snapshot.sampleRate <= 0) return;
  if (snapshot.sampleRate != rate_) {
    rate_ = snapshot.sampleRate;
    band_->RebuildForSampleRate(rate_);
    band_->SetFilterType(kPeak);
  }
  band_->SetBandEnabled(true);
  for (const LearnedBand& b : snapshot.bands) {
    if (!b.enabled) continue;  // a disabled band contributes exactly 1
    band_->SetBandFrequency(b.frequency);
    band_->SetBandQ(b.q);
    band_->SetBandGain(b.gainDb);
    // Example: magnitudes of 0.5 and 0.8 from two bands at one frequency give 0.4 there.
    for (int i = 0; i < count; ++i) magnitudes[i] *= band_->MagnitudeAt(hz[i]);
  }
}

}  // namespace vardel
