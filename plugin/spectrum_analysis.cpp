#include "plugin/spectrum_analysis.h"

#include <array>
#include <cmath>

#include "dsp/complex_fft.h"
#include "dsp/cpu_dispatch.h"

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

// The real-input transform leaves 2 X[k], so the scale 4 / N of a magnitude halves.
constexpr double kMagnitudeScale = 2.0 / kAnalysisFftSize;

// A magnitude that is not finite reads as 0.
inline double Finite(double x) noexcept { return x - x == 0.0 ? x : 0.0; }  // x - x is 0 exactly when x is finite

// The passes around the transform, written once and compiled twice: for every x86-64 processor
// and, chosen at run time like the FFT's routines, for processors with AVX2. Both give the same
// values (the same operations in the same order; square roots are exact in either).

// Window in double precision, then single precision for the transform: one pass, no copy.
VARDEL_ALWAYS_INLINE void WindowPass(const double* __restrict samples, const double* __restrict gains,
                                     float* __restrict out, int count) noexcept {
  for (int i = 0; i < count; ++i) out[i] = static_cast<float>(samples[i] * gains[i]);
}

// |2 X[u]| in single precision (squares, sum, root), widened and scaled, for u = 1..bins-1.
VARDEL_ALWAYS_INLINE double Magnitude(FftComplex x) noexcept {
  return Finite(static_cast<double>(std::sqrt(x.re * x.re + x.im * x.im)) * kMagnitudeScale);
}

void WindowBaseline(const double* samples, const double* gains, float* out, int count) noexcept {
  WindowPass(samples, gains, out, count);
}

void MagnitudesBaseline(const FftComplex* z, const std::int32_t* position, double* spectrum) noexcept {
  for (int u = 1; u < kAnalysisBinCount; ++u) spectrum[u] = Magnitude(z[position[u]]);
}

#if VARDEL_CPU_DISPATCH
VARDEL_TARGET_AVX2_FMA void WindowAvx2(const double* samples, const double* gains, float* out, int count) noexcept {
  WindowPass(samples, gains, out, count);
}

// Four bins at a time. Each complex value is loaded as one 64-bit lane and the lanes are joined
// in registers: a gather instruction is slower on some processors than these plain loads.
VARDEL_TARGET_AVX2_FMA void MagnitudesAvx2(const FftComplex* z, const std::int32_t* position,
                                           double* spectrum) noexcept {
  const __m256d scale = _mm256_set1_pd(kMagnitudeScale);
  const auto* bits = reinterpret_cast<const double*>(z);
  for (int u = 0; u < kAnalysisBinCount; u += 4) {
    const __m128d low = _mm_loadh_pd(_mm_load_sd(bits + position[u]), bits + position[u + 1]);
    const __m128d high = _mm_loadh_pd(_mm_load_sd(bits + position[u + 2]), bits + position[u + 3]);
    const __m256 x = _mm256_castpd_ps(
        _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1));  // re0 im0 re1 im1 | re2 im2 re3 im3
    const __m256 squares = _mm256_mul_ps(x, x);
    const __m256 sums = _mm256_hadd_ps(squares, squares);  // p0 p1 p0 p1 | p2 p3 p2 p3
    const __m128 power = _mm_shuffle_ps(_mm256_castps256_ps128(sums), _mm256_extractf128_ps(sums, 1), 0x44);
    const __m256d m = _mm256_mul_pd(_mm256_cvtps_pd(_mm_sqrt_ps(power)), scale);
    const __m256d finite = _mm256_cmp_pd(_mm256_sub_pd(m, m), _mm256_setzero_pd(), _CMP_EQ_OQ);
    _mm256_storeu_pd(spectrum + u, _mm256_and_pd(m, finite));
  }
}
#endif

struct AnalysisPasses {
  void (*window)(const double*, const double*, float*, int) noexcept;
  void (*magnitudes)(const FftComplex*, const std::int32_t*, double*) noexcept;
};

const AnalysisPasses& Passes() noexcept {
  static const AnalysisPasses passes = []() noexcept -> AnalysisPasses {
#if VARDEL_CPU_DISPATCH
    if (CpuHasAvx2Fma()) return {WindowAvx2, MagnitudesAvx2};
#endif
    return {WindowBaseline, MagnitudesBaseline};
  }();
  return passes;
}

}  // namespace

const double* AnalysisWindow() noexcept {
  static const AnalysisWindowTable table;
  return table.gains.data();
}

void PrepareAnalysis() noexcept {
  InitFftTables();
  AnalysisWindow();
  Passes();
}

void AnalyseHistory(const SampleHistory& history, FftComplex* transform, double* spectrum) noexcept {
  const AnalysisPasses& passes = Passes();
  const double* gains = AnalysisWindow();
  float* samples = &transform[0].re;  // kAnalysisFftSize floats: the transform works on them in place
  const int olderCount = history.OlderCount();
  passes.window(history.Older(), gains, samples, olderCount);
  passes.window(history.Newer(), gains + olderCount, samples + olderCount, kAnalysisFftSize - olderCount);

  InitFftTables();
  RealFft(samples, kAnalysisFftSize, 0);

  // Bin u lies at FftBinIndex(N/2, u); position 0 holds 2 X[0] and, in its imaginary part,
  // 2 X[N/2], which is not one of the bins shown.
  passes.magnitudes(transform, FftBinIndexRow(kAnalysisFftSize / 2), spectrum);
  spectrum[0] = Finite(static_cast<double>(std::fabs(transform[0].re)) * kMagnitudeScale);
}

}  // namespace vardel
