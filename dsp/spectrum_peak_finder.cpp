#include "dsp/spectrum_peak_finder.h"

#include <algorithm>
#include <cmath>

namespace vardel {

SpectrumPeakFinder::SpectrumPeakFinder(std::int32_t binCount)
    : binCount_(std::max<std::int32_t>(binCount, 0)),
      peakHold_(static_cast<std::size_t>(binCount_), 0.0),
      workSpectrum_(static_cast<std::size_t>(binCount_), 0.0),
      candidateOfBin_(static_cast<std::size_t>(binCount_), -1) {
  // At most one candidate per bin, and peaks and spans never outnumber the candidates: with this
  // capacity no list grows during a run.
  candidates_.reserve(static_cast<std::size_t>(binCount_));
  peaks_.reserve(static_cast<std::size_t>(binCount_));
  spans_.reserve(static_cast<std::size_t>(binCount_));
}

void SpectrumPeakFinder::SetHarmonicCount(std::int32_t count) noexcept {
  harmonicCount_ = std::min(count, kMaxHarmonicCount);
}

void SpectrumPeakFinder::AccumulateSpectrum(const double* spectrum) noexcept {
  if (binCount_ == 0) return;
  // Held maxima and their sum in one pass, four bins at a time with four running sums: a single
  // sum is one long chain of dependent additions, which cost more than all the rest of this step.
  // Only the rounding of the sum differs from adding in bin order.
  double* __restrict hold = peakHold_.data();
  const double* __restrict in = spectrum;
  auto held = [](double v, double h) noexcept {
    const bool finite = v - v == 0.0;  // as std::isfinite, in a form that compiles to vector selects
    return finite && v > h ? v : h;
  };
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::int32_t i = 0;
  for (; i + 4 <= binCount_; i += 4) {
    const double h0 = held(in[i], hold[i]), h1 = held(in[i + 1], hold[i + 1]);
    const double h2 = held(in[i + 2], hold[i + 2]), h3 = held(in[i + 3], hold[i + 3]);
    hold[i] = h0;
    hold[i + 1] = h1;
    hold[i + 2] = h2;
    hold[i + 3] = h3;
    s0 += h0;
    s1 += h1;
    s2 += h2;
    s3 += h3;
  }
  for (; i < binCount_; ++i) {
    hold[i] = held(in[i], hold[i]);
    s0 += hold[i];
  }
  const double sum = (s0 + s1) + (s2 + s3);
  const double level = kPeakLevelFraction * sum / binCount_;
  if (level > referenceLevel_) referenceLevel_ = level;
}

void SpectrumPeakFinder::FindPeaks() noexcept {
  if (referenceLevel_ == 0.0) return;
  double* work = workSpectrum_.data();

  // Reference cut, and the strongest bin (the lowest of equal largest values).
  const double* hold = peakHold_.data();
  for (std::int32_t i = 0; i < binCount_; ++i) work[i] = hold[i] >= referenceLevel_ ? hold[i] : 0.0;
  std::int32_t strongest = 0;
  double strongestValue = work[0];
  for (std::int32_t i = 1; i < binCount_; ++i) {
    if (work[i] > strongestValue) {  // strictly greater: the lowest of equal values stays
      strongestValue = work[i];
      strongest = i;
    }
  }

  // Statistical cut at mean + kPeakSigmaFactor population standard deviations.
  double sum = 0.0;
  for (std::int32_t i = 0; i < binCount_; ++i) sum += work[i];
  const double mean = sum / binCount_;
  double squares = 0.0;
  for (std::int32_t i = 0; i < binCount_; ++i) squares += (work[i] - mean) * (work[i] - mean);
  const double threshold = mean + kPeakSigmaFactor * std::sqrt(squares / binCount_);
  for (std::int32_t i = 0; i < binCount_; ++i) work[i] = work[i] < threshold ? 0.0 : work[i];

  KeepLocalMaxima(work, binCount_);

  // Candidates: bins strictly between the bounds of two consecutive harmonics, k = 1..harmonicCount-1,
  // and clear of the peaks the harmonics themselves make.
  if (harmonicCount_ >= 2 && strongest > 0) {
    const double fundamental = FundamentalPosition(strongest);
    std::int32_t k = 1;
    std::int64_t lower = HarmonicBound(1, fundamental);
    std::int64_t upper = HarmonicBound(2, fundamental);
    for (std::int32_t i = strongest + 1; i < binCount_; ++i) {
      if (work[i] == 0.0) continue;
      while (i >= upper && k + 1 < harmonicCount_) {
        ++k;
        lower = upper;
        upper = HarmonicBound(k + 1, fundamental);
      }
      if (i >= upper) break;  // at or above the last bound
      if (i - lower <= HarmonicGuard(k) || upper - i <= HarmonicGuard(k + 1)) continue;
      AddOrNarrowCandidate(i, MeasureWidth(i, lower, upper));
    }
  }

  RebuildPeaks();
}

double SpectrumPeakFinder::FundamentalPosition(std::int32_t strongest) const noexcept {
  // A parabola through the logarithms of the held bin and its two neighbours: a Hann window's
  // main lobe is close to a Gaussian, whose logarithm is one, so the vertex lands within
  // kFundamentalErrorBins of a steady tone wherever it lies between two bins (a parabola through
  // the magnitudes themselves errs by up to 0.057 bin).
  if (strongest + 1 >= binCount_) return strongest;
  const double below = peakHold_[static_cast<std::size_t>(strongest - 1)];
  const double above = peakHold_[static_cast<std::size_t>(strongest) + 1];
  // A neighbour without energy gives no shape to fit: the bin itself.
  if (!(below > 0.0) || !(above > 0.0)) return strongest;
  const double a = std::log(below), b = std::log(peakHold_[static_cast<std::size_t>(strongest)]);
  const double c = std::log(above);
  const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
  // The strongest bin is the lowest of equal largest values, so its lower neighbour is smaller and
  // the vertex lies within half a bin; only logarithms that round to one value leave no curvature,
  // and then the bin itself stands.
  return std::fabs(offset) <= 0.5 ? strongest + offset : strongest;
}

std::int64_t SpectrumPeakFinder::HarmonicBound(std::int32_t k, double fundamental) noexcept {
  return std::llround(k * fundamental);
}

std::int64_t SpectrumPeakFinder::HarmonicGuard(std::int32_t k) noexcept {
  // Harmonic k lies within k x kFundamentalErrorBins of k times the fitted fundamental, and its
  // peak on the nearest bin, so at most 1 + floor(k x kFundamentalErrorBins) bins from its bound.
  return 1 + k / kHarmonicsPerGuardBin;
}

std::int32_t SpectrumPeakFinder::MeasureWidth(std::int32_t i, std::int64_t lower,
                                              std::int64_t upper) const noexcept {
  const double* work = workSpectrum_.data();
  // Down to the lower bound or the nearest non-zero bin below, whichever is nearer.
  std::int32_t d = i;
  while (d > lower) {
    --d;
    if (work[d] != 0.0) break;
  }
  // Up to the upper bound, the nearest non-zero bin above, or one past the last bin.
  std::int32_t e = i;
  while (e < upper) {
    if (e + 1 >= binCount_) {
      e = binCount_;
      break;
    }
    ++e;
    if (work[e] != 0.0) break;
  }
  return 2 * std::min(i - d, e - i);
}

void SpectrumPeakFinder::AddOrNarrowCandidate(std::int32_t bin, std::int32_t width) noexcept {
  const auto at = static_cast<std::size_t>(bin);  // a bin of the spectrum, never negative
  const std::int32_t index = candidateOfBin_[at];
  if (index >= 0) {
    SpectralPeak& existing = candidates_[static_cast<std::size_t>(index)];
    existing.width = std::min(existing.width, width);
    return;
  }
  candidateOfBin_[at] = static_cast<std::int32_t>(candidates_.size());
  candidates_.push_back({bin, width, workSpectrum_[at]});  // within the reserved capacity
}

void SpectrumPeakFinder::RebuildPeaks() noexcept {
  peaks_.clear();
  spans_.clear();
  for (std::size_t j = 0; j < candidates_.size(); ++j) {
    const SpectralPeak& c = candidates_[j];
    spans_.push_back({c.bin - c.width / 2, c.bin + c.width / 2, static_cast<std::int32_t>(j)});
  }
  std::sort(spans_.begin(), spans_.end(), [](const PeakSpan& a, const PeakSpan& b) {
    return a.start != b.start ? a.start < b.start : a.end > b.end;
  });

  // Overlapping or touching spans form one cluster. A span that extends the cluster may win it
  // with a strictly larger magnitude; a span lying inside the cluster never wins.
  std::int32_t clusterEnd = -1;
  const SpectralPeak* winner = nullptr;
  for (const PeakSpan& span : spans_) {
    const SpectralPeak& candidate = candidates_[static_cast<std::size_t>(span.candidateIndex)];
    if (winner == nullptr || span.start > clusterEnd) {
      if (winner != nullptr) peaks_.push_back(*winner);
      winner = &candidate;
      clusterEnd = span.end;
    } else if (span.end > clusterEnd) {
      if (candidate.magnitude > winner->magnitude) winner = &candidate;
      clusterEnd = span.end;
    }
  }
  if (winner != nullptr) peaks_.push_back(*winner);

  // Equal magnitudes: lower bin first, so the order does not depend on the sort.
  std::sort(peaks_.begin(), peaks_.end(), [](const SpectralPeak& a, const SpectralPeak& b) {
    return a.magnitude != b.magnitude ? a.magnitude > b.magnitude : a.bin < b.bin;
  });
}

void SpectrumPeakFinder::ClearAnalysis() noexcept {
  candidates_.clear();
  peaks_.clear();
  referenceLevel_ = 0.0;
  std::fill(peakHold_.begin(), peakHold_.end(), 0.0);
  std::fill(workSpectrum_.begin(), workSpectrum_.end(), 0.0);
  std::fill(candidateOfBin_.begin(), candidateOfBin_.end(), -1);
}

void SpectrumPeakFinder::KeepLocalMaxima(double* values, std::int32_t count) noexcept {
  if (count < 3) {
    std::fill(values, values + std::max<std::int32_t>(count, 0), 0.0);
    return;
  }
  // Only the previous entry value needs keeping: the next one is not yet touched.
  double previous = values[0];
  values[0] = 0.0;
  for (std::int32_t i = 1; i < count - 1; ++i) {
    const double current = values[i];
    const bool keep = previous < current && current > values[i + 1];
    previous = current;
    if (!keep) values[i] = 0.0;
  }
  values[count - 1] = 0.0;
}

}  // namespace vardel
