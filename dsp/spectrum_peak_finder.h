#pragma once
// Turns a stream of magnitude spectra into the narrow resonant peaks that learning cuts.
//
// Over one learning run the finder keeps the per-bin maximum of every spectrum (the peak hold) and a
// reference level that only rises. FindPeaks takes the strongest peak as the fundamental of a note
// and cuts the held spectrum down to strong, isolated local maxima lying strictly between two of its
// consecutive harmonics, clear of the harmonics' own peaks; it measures a width for each, keeps them
// as candidates for the whole run, lets one candidate represent each group of overlapping spans and
// publishes the survivors, largest magnitude first. The strongest bin and every bin below it are
// never a candidate.
//
// Everything is sized at construction: AccumulateSpectrum and FindPeaks allocate nothing, so they
// may run on the audio thread. One thread at a time; the owner orders ClearAnalysis against them.

#include <cstdint>
#include <vector>

#include "dsp/spectral_peak.h"

namespace vardel {

inline constexpr double kPeakLevelFraction = 0.3;  // reference level = this fraction of the held mean
inline constexpr double kPeakSigmaFactor = 3.0;    // FindPeaks keeps bins at or above mean + 3 sigma
inline constexpr std::int32_t kMaxHarmonicCount = 256;  // most harmonics of the strongest peak used
// The largest error of the fitted fundamental, in bins, for a Hann-windowed note anywhere between
// two bins: 0.016 from the fit itself, 0.025 with noise and at the lowest bins. Harmonic k may lie
// k times as far from its bound, so the bins kept clear of each bound widen by one every 40
// harmonics.
inline constexpr double kFundamentalErrorBins = 0.025;
inline constexpr std::int32_t kHarmonicsPerGuardBin = 40;  // 1 / kFundamentalErrorBins

class SpectrumPeakFinder {
public:
  explicit SpectrumPeakFinder(std::int32_t binCount);

  // Takes effect at the next FindPeaks. Counts above kMaxHarmonicCount are clamped to it; counts
  // below 2 let FindPeaks add no new candidate.
  void SetHarmonicCount(std::int32_t count) noexcept;

  // Folds binCount magnitudes into the peak hold and raises the reference level. Values that are
  // not finite are ignored, so one damaged analysis cannot spoil the rest of the run.
  void AccumulateSpectrum(const double* spectrum) noexcept;

  // Recomputes the candidates and the peaks. Does nothing while the reference level is 0.
  void FindPeaks() noexcept;

  // Starts a new learning run: no candidates or peaks, reference level 0, both spectra zero.
  void ClearAnalysis() noexcept;

  // Zeroes every value that is not a strict local maximum of its two neighbours (so the first and
  // last value, both values of a two-value plateau, and everything when count < 3). Decisions are
  // taken on the values as they were on entry.
  static void KeepLocalMaxima(double* values, std::int32_t count) noexcept;

  double GetReferenceLevel() const noexcept { return referenceLevel_; }

  // The result of the last FindPeaks that ran, largest magnitude first.
  const std::vector<SpectralPeak>& Peaks() const noexcept { return peaks_; }
  // Every peak found in this run, in the order found; at most one per bin.
  const std::vector<SpectralPeak>& Candidates() const noexcept { return candidates_; }

  std::int32_t BinCount() const noexcept { return binCount_; }
  std::int32_t HarmonicCount() const noexcept { return harmonicCount_; }
  const std::vector<double>& PeakHold() const noexcept { return peakHold_; }

private:
  struct PeakSpan {
    std::int32_t start;
    std::int32_t end;
    std::int32_t candidateIndex;
  };

  // The strongest peak's position in fractional bins, fitted over the held bin and its neighbours.
  double FundamentalPosition(std::int32_t strongest) const noexcept;
  // Harmonic k's bin: k times the fitted fundamental, rounded.
  static std::int64_t HarmonicBound(std::int32_t k, double fundamental) noexcept;
  // How many bins on either side of harmonic k's bound may hold the harmonic's own peak.
  static std::int64_t HarmonicGuard(std::int32_t k) noexcept;
  // Width of the peak at bin i between the bounds lower < i < upper of the cut work spectrum.
  std::int32_t MeasureWidth(std::int32_t i, std::int64_t lower, std::int64_t upper) const noexcept;
  void AddOrNarrowCandidate(std::int32_t bin, std::int32_t width) noexcept;
  void RebuildPeaks() noexcept;

  std::vector<SpectralPeak> candidates_;
  std::vector<SpectralPeak> peaks_;
  std::int32_t binCount_;
  std::int32_t harmonicCount_ = 5;
  std::vector<double> peakHold_;
  std::vector<double> workSpectrum_;
  double referenceLevel_ = 0.0;

  // Index into candidates_ for each bin, -1 when none: finds a bin's candidate without a search.
  std::vector<std::int32_t> candidateOfBin_;
  // Room for one span per candidate, reserved with the object so FindPeaks never allocates.
  std::vector<PeakSpan> spans_;
};

}  // namespace vardel
