#pragma once
// One analysis of a signal history: Hann window, 8192-point real-input FFT, magnitudes of bins
// 0..4095 in natural order, scaled by 4/N so that a steady sine of amplitude a centred on a bin
// reads a.

#include "dsp/complex_fft.h"
#include "plugin/analysis_state.h"
#include "plugin/sample_history.h"

namespace vardel {

static_assert(SampleHistory::kLength == kAnalysisFftSize, "the history is one analysis window long");

// Complex values of an analysis transform buffer: the real-input transform works on pairs.
inline constexpr int kAnalysisTransformSize = kAnalysisFftSize / 2;

// Hann gain of position i of the analysis window, 0.5 - 0.5 cos(2 pi i / N), with the angle
// rounded to single precision and its cosine taken in single precision. Process-wide, built once.
const double* AnalysisWindow() noexcept;

// Builds the process-wide tables the analysis uses (FFT, window) and picks its routines for this
// processor. Cheap after the first call; call it at set-up so that no block pays for it.
void PrepareAnalysis() noexcept;

// Windows the history, oldest first, into transform (kAnalysisTransformSize values, which hold
// the kAnalysisFftSize windowed samples as single-precision pairs), transforms it there and writes
// kAnalysisBinCount magnitudes to spectrum. A magnitude that is not finite (a history that
// overflowed single precision) is written as 0, so one overload never reaches the learned
// spectrum. The two buffers must not overlap.
void AnalyseHistory(const SampleHistory& history, FftComplex* transform, double* spectrum) noexcept;

}  // namespace vardel
