/*
 * Resets the analysis and cut state to empty at its fixed sizes: clears the dry buffers and both
 * histories, zero-fills the transform buffers and spectra, and makes a new peak finder. It also
 * replaces every band with a new disabled peak band at 0 dB and Q 1, built for the current sample
 * rate.
 */
#include "plugin/spectrum_analysis.h"
#include "plugin/vardel_orvanthe.h"

namespace vardel {

void VardelOrvanthe::BuildAnalysisState() {
  for (auto& channel : dryBuffers) channel.clear();
  inputHistory.Clear();
  inputFftBuffer.assign(kAnalysisTransformSize, FftComplex{0.0f, 0.0f});
  inputSpectrum.assign(kAnalysisBinCount, 0.0);
  outputHistory.Clear();
  outputFftBuffer.assign(kAnalysisTransformSize, FftComplex{0.0f, 0.0f});
  outputSpectrum.assign(kAnalysisBinCount, 0.0);

  peakFinder = std::make_unique<SpectrumPeakFinder>(kAnalysisBinCount);
  peakFinder->SetHarmonicCount(kPeakFinderHarmonicCount);

  // The host's sample rate is truncated to a whole number for the bands.
  const auto rate = static_cast<std::int32_t>(GetSampleRate());
  for (std::size_t i = 0; i < bands.size(); ++i) {
    learnedGains[i] = 0.0;
    bands[i] = std::make_unique<eqBand>();
    eqBand& band = *bands[i];
    band.SetFilterType(kPeak);
    band.RebuildForSampleRate(rate);
    band.SetBandGain(learnedGains[i]);
    band.SetBandQ(1.0);
    band.SetBandEnabled(false);
  }
}

}  // namespace vardel
