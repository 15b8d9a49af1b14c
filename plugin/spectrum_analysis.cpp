#include "plugin/spectrum_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vardel {

namespace {

struct AnalysisWindowTable {
  std::array<double, kAnalysisFftSize> gains;
  AnalysisWindowTable() noexcept {
    const double step = 2.0 * 3.14159265358979323846 / kAnalysisFftSize;
    for (int i = 0; i < kAnalysisFftSize; ++i) {
      const float angle = static_cast<float>(i * step);
      const float c = std::cos(angle);
      gains[static_cast<std::size_t>(i)] = 0.5 - 0.5 * static_cast<double>(c);
    }
  }
};

// Fixed-length loops over buffers that do not alias, so that the compiler vectorises them.
void ApplyWindow(double* __restrict samples, const double* __restrict gains) noexcept {
  for (int i = 0; i < kAnalysisFftSize; ++i) samples[i] *= gains[i];
}

void ToTransformInput(const double* __restrict samples, FftComplex* __restrict transform) noexcept {
  for (int i = 0; i < kAnalysisFftSize; ++i) transform[i] = {static_cast<float>(samples[i]), 0.0f};
}

}  // namespace

const double* AnalysisWindow() noexcept {
  static const AnalysisWindowTable table;
  return table.gains.data();
}

void AnalyseHistory(const SampleHistory& history, double* window, FftComplex* transform, double* spectrum) noexcept {
  const int olderCount = history.OlderCount();
  std::copy_n(history.Older(), olderCount, window);
  std::copy_n(history.Newer(), kAnalysisFftSize - olderCount, window + olderCount);
  ApplyWindow(window, AnalysisWindow());
  ToTransformInput(window, transform);

  InitFftTables();
  ComplexFft(transform, kAnalysisFftSize, 0);

  // The transform leaves bins in split-radix order; reading each bin from its position into the
  // separate spectrum array never reads a value this loop has overwritten.
  const std::int32_t* position = FftBinIndexRow(kAnalysisFftSize);
  constexpr double kScale = 4.0 / kAnalysisFftSize;
  for (int u = 0; u < kAnalysisBinCount; ++u) {
    const FftComplex x = transform[position[u]];
    const float magnitude = std::sqrt(x.re * x.re + x.im * x.im);
    const double scaled = static_cast<double>(magnitude) * kScale;
    spectrum[u] = std::isfinite(scaled) ? scaled : 0.0;
  }
}

}  // namespace vardel
