#include "plugin/spectrum_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <vector>

namespace vardel {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Analysis {
  std::vector<FftComplex> transform = std::vector<FftComplex>(kAnalysisTransformSize);
  std::vector<double> spectrum = std::vector<double>(kAnalysisBinCount);
  void Run(const SampleHistory& h) { AnalyseHistory(h, transform.data(), spectrum.data()); }
};

// The analysis written out step by step: window in double precision, a complex transform of the
// full size with zero imaginary parts, bins gathered into natural order, magnitudes in single
// precision. The analysis proper takes shorter ways to the same values.
std::vector<double> StepByStepAnalysis(const SampleHistory& h) {
  InitFftTables();
  std::vector<FftComplex> x(kAnalysisFftSize);
  for (int i = 0; i < kAnalysisFftSize; ++i)
    x[static_cast<std::size_t>(i)] = {static_cast<float>(h.OldestFirst(i) * AnalysisWindow()[i]), 0.0f};
  ComplexFft(x.data(), kAnalysisFftSize, 0);
  std::vector<double> spectrum(kAnalysisBinCount);
  for (int u = 0; u < kAnalysisBinCount; ++u) {
    const FftComplex v = x[static_cast<std::size_t>(FftBinIndex(kAnalysisFftSize, u))];
    spectrum[static_cast<std::size_t>(u)] =
        static_cast<double>(std::sqrt(v.re * v.re + v.im * v.im)) * 4.0 / kAnalysisFftSize;
  }
  return spectrum;
}

TEST(SpectrumAnalysis, SineCentredOnABinReadsItsAmplitude) {
  // Hann window: the centre bin reads a, its neighbours a/2, bins further away almost nothing.
  struct Case { int bin; double amplitude; };
  for (Case c : {Case{100, 1.0}, Case{1000, 0.25}, Case{4000, 0.5}}) {
    SampleHistory h;
    for (int i = 0; i < kAnalysisFftSize; ++i) h.Append(c.amplitude * std::sin(2 * kPi * c.bin * i / kAnalysisFftSize));
    Analysis a;
    a.Run(h);
    const auto bin = static_cast<std::size_t>(c.bin);
    EXPECT_NEAR(a.spectrum[bin], c.amplitude, 1e-5 * c.amplitude) << "bin " << bin;
    EXPECT_NEAR(a.spectrum[bin - 1], c.amplitude / 2, 1e-5 * c.amplitude);
    EXPECT_NEAR(a.spectrum[bin + 1], c.amplitude / 2, 1e-5 * c.amplitude);
    EXPECT_LT(a.spectrum[bin + 5], 1e-4 * c.amplitude);
    EXPECT_LT(a.spectrum[bin / 2], 1e-4 * c.amplitude);
  }
}

TEST(SpectrumAnalysis, MatchesADirectTransformOfTheWrappedHistoryOldestFirst) {
  const unsigned seed = 20261212;
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> sample(-1.0, 1.0);
  SampleHistory h;
  // 12345 samples: the ring has wrapped and its oldest sample sits in the middle of the storage.
  for (int i = 0; i < 12345; ++i) h.Append(sample(random));
  Analysis a;
  a.Run(h);

  const double* window = AnalysisWindow();
  for (int bin : {0, 1, 7, 513, 2048, 4095}) {
    std::complex<double> sum = 0;
    for (int i = 0; i < kAnalysisFftSize; ++i) {
      sum += h.OldestFirst(i) * window[i] * std::polar(1.0, -2 * kPi * double(bin) * i / kAnalysisFftSize);
    }
    const double expected = std::abs(sum) * 4 / kAnalysisFftSize;
    EXPECT_NEAR(a.spectrum[static_cast<std::size_t>(bin)], expected, 2e-5 + 1e-4 * expected) << "bin " << bin;
  }
}

// Within single-precision rounding of the step-by-step analysis, on a fixed input with a wide
// dynamic range (a strong tone, weaker ones, noise far below): every bin, relative to the
// strongest one, since rounding in a transform scales with the largest value it carries.
TEST(SpectrumAnalysis, AgreesWithTheStepByStepAnalysisWithinRounding) {
  const unsigned seed = 7;
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 1e-4);
  SampleHistory h;
  for (int i = 0; i < 10000; ++i) {
    const double t = i / 48000.0;
    h.Append(0.5 * std::sin(2 * kPi * 440.0 * t) + 0.05 * std::sin(2 * kPi * 3001.7 * t) + 0.001 * std::sin(2 * kPi * 15000.0 * t) +
             noise(random));
  }
  Analysis a;
  a.Run(h);
  const std::vector<double> reference = StepByStepAnalysis(h);
  double peak = 0.0, worst = 0.0;
  for (double v : reference) peak = std::max(peak, v);
  for (std::size_t u = 0; u < kAnalysisBinCount; ++u) worst = std::max(worst, std::fabs(a.spectrum[u] - reference[u]));
  std::printf("largest deviation %.3g of the strongest bin %.3g\n", worst, peak);
  EXPECT_LE(worst, 2e-6 * peak);
}

TEST(SpectrumAnalysis, WindowFollowsTheHannShape) {
  const double* w = AnalysisWindow();
  EXPECT_EQ(w[0], 0.0);
  EXPECT_NEAR(w[kAnalysisFftSize / 2], 1.0, 1e-12);
  EXPECT_NEAR(w[kAnalysisFftSize / 4], 0.5, 1e-7);
  EXPECT_NEAR(w[1], w[kAnalysisFftSize - 1], 1e-9);
}

TEST(SpectrumAnalysis, HistoryBeyondSinglePrecisionGivesNoNonFiniteMagnitude) {
  SampleHistory h;
  for (int i = 0; i < kAnalysisFftSize; ++i) h.Append(i == 4000 ? 1e300 : 0.1);
  Analysis a;
  a.Run(h);
  for (double m : a.spectrum) ASSERT_TRUE(std::isfinite(m));
}

}  // namespace
}  // namespace vardel
