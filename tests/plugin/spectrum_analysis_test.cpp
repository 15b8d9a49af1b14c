#include "plugin/spectrum_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <vector>

namespace vardel {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Analysis {
  std::vector<double> window = std::vector<double>(kAnalysisFftSize);
  std::vector<FftComplex> transform = std::vector<FftComplex>(kAnalysisFftSize);
  std::vector<double> spectrum = std::vector<double>(kAnalysisBinCount);
  void Run(const SampleHistory& h) { AnalyseHistory(h, window.data(), transform.data(), spectrum.data()); }
};

TEST(SpectrumAnalysis, SineCentredOnABinReadsItsAmplitude) {
  // Hann window: the centre bin reads a, its neighbours a/2, bins further away almost nothing.
  struct Case { int bin; double amplitude; };
  for (Case c : {Case{100, 1.0}, Case{1000, 0.25}, Case{4000, 0.5}}) {
    SampleHistory h;
    for (int i = 0; i < kAnalysisFftSize; ++i) h.Append(c.amplitude * std::sin(2 * kPi * c.bin * i / kAnalysisFftSize));
    Analysis a;
    a.Run(h);
    EXPECT_NEAR(a.spectrum[c.bin], c.amplitude, 1e-5 * c.amplitude) << "bin " << c.bin;
    EXPECT_NEAR(a.spectrum[c.bin - 1], c.amplitude / 2, 1e-5 * c.amplitude);
    EXPECT_NEAR(a.spectrum[c.bin + 1], c.amplitude / 2, 1e-5 * c.amplitude);
    EXPECT_LT(a.spectrum[c.bin + 5], 1e-4 * c.amplitude);
    EXPECT_LT(a.spectrum[c.bin / 2], 1e-4 * c.amplitude);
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
    EXPECT_NEAR(a.spectrum[bin], expected, 2e-5 + 1e-4 * expected) << "bin " << bin;
  }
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
