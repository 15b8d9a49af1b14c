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

// Magnitudes x 4 / N in double precision; a value that is not finite reads as 0.
void ToScaledMagnitudes(const float* __restrict power, double* __restrict spectrum) noexcept {
  constexpr double kScale = 4.0 / kAnalysisFftSize;
  for (int u = 0; u < kAnalysisBinCount; ++u) {
    const double scaled = static_cast<double>(std::sqrt(power[u])) * kScale;
    spectrum[u] = scaled - scaled == 0.0 ? scaled : 0.0;  // x - x is 0 exactly when x is finite
  }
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

  // The transform leaves bins in split-radix order. The gather runs first, on its own, so that the
  // magnitude loop below is a straight pass the compiler vectorises (square roots included).
  const std::int32_t* position = FftBinIndexRow(kAnalysisFftSize);
  alignas(32) std::array<float, kAnalysisBinCount> power;
  for (int u = 0; u < kAnalysisBinCount; ++u) {
    const FftComplex x = transform[position[u]];
    power[static_cast<std::size_t>(u)] = x.re * x.re + x.im * x.im;
  }
  ToScaledMagnitudes(power.data(), spectrum);
}

}  // namespace vardel
