#include "dsp/spectrum_peak_finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "allocation_guard.h"

namespace vardel {

void PrintTo(const SpectralPeak& p, std::ostream* os) {
  *os << "(" << p.bin << ", " << p.width << ", " << p.magnitude << ")";
}

namespace {

using Peaks = std::vector<SpectralPeak>;

std::string Describe(const Peaks& peaks) {
  std::string s;
  for (const SpectralPeak& p : peaks) {
    s += "(" + std::to_string(p.bin) + ", " + std::to_string(p.width) + ", " + std::to_string(p.magnitude) + ") ";
  }
  return s.empty() ? "(none)" : s;
}

// A spectrum of `bins` values equal to `floor` except the listed bins.
std::vector<double> Spectrum(int bins, double floor, const std::map<int, double>& values) {
  std::vector<double> s(static_cast<std::size_t>(bins), floor);
  for (const auto& [bin, value] : values) s[static_cast<std::size_t>(bin)] = value;
  return s;
}

TEST(SpectrumPeakFinderTest, WorkedExampleListForList) {
  SpectrumPeakFinder finder(128);
  EXPECT_EQ(finder.HarmonicCount(), 5);

  finder.AccumulateSpectrum(Spectrum(128, 0.4, {{4, 20}, {10, 24}, {13, 17}, {15, 19}, {22, 18}, {23, 18},
                                                {26, 6}, {34, 16}, {37, 21}, {45, 17}, {70, 20}})
                                .data());
  EXPECT_NEAR(finder.GetReferenceLevel(), 0.5690625, 1e-12);  // a sum of 117 times 0.4
  finder.FindPeaks();
  EXPECT_EQ(finder.Candidates(), (Peaks{{13, 4, 17}, {15, 4, 19}, {37, 6, 21}, {45, 10, 17}}))
      << Describe(finder.Candidates());
  EXPECT_EQ(finder.Peaks(), (Peaks{{37, 6, 21}, {15, 4, 19}})) << Describe(finder.Peaks());

  finder.AccumulateSpectrum(Spectrum(128, 0.4, {{17, 22}}).data());
  EXPECT_NEAR(finder.GetReferenceLevel(), 0.6196875, 1e-12);
  finder.FindPeaks();
  EXPECT_EQ(finder.Candidates(), (Peaks{{13, 4, 17}, {15, 4, 19}, {37, 6, 21}, {45, 10, 17}, {17, 4, 22}}))
      << Describe(finder.Candidates());
  EXPECT_EQ(finder.Peaks(), (Peaks{{17, 4, 22}, {37, 6, 21}})) << Describe(finder.Peaks());

  // A new run forgets everything, keeps the harmonic count and starts from a zero reference.
  finder.ClearAnalysis();
  EXPECT_EQ(finder.GetReferenceLevel(), 0.0);
  EXPECT_TRUE(finder.Candidates().empty());
  EXPECT_TRUE(finder.Peaks().empty());
  EXPECT_EQ(finder.PeakHold(), std::vector<double>(128, 0.0));
  EXPECT_EQ(finder.HarmonicCount(), 5);
}

// One finder, a list of spectra accumulated in turn (FindPeaks after each), the expected peaks.
struct PeakCase {
  const char* name;
  int bins;
  int harmonicCount;
  std::vector<std::map<int, double>> spectra;  // zeros elsewhere
  Peaks expected;
};

TEST(SpectrumPeakFinderTest, EdgeCases) {
  const std::vector<PeakCase> cases = {
      {"only zero spectra keep the reference at 0", 32, 5, {{}, {}}, {}},
      // With s = 5 bin 11 would lie in (10, 15); with the lowest of the equal values, s = 0.
      {"strongest bin 0 makes every bound 0", 32, 5, {{{0, 10}, {5, 10}, {11, 10}}}, {}},
      // s = 4 (bounds 4, 8, 12); bin 10: down 2, up 2. Were the higher bin the strongest, the
      // lower one would lie below it and nothing would be a candidate.
      {"equal largest values: the lower is the strongest", 32, 5, {{{4, 10}, {10, 10}}}, {{10, 4, 10}}},
      // s = 3 (bounds 3, 6, 9, 12, 15); bin 5 falls under T ~ 9.37; bin 8 lies next to the bound
      // 9, where the third harmonic's own peak may stand.
      {"a bin next to a bound is never a candidate", 32, 5, {{{3, 10}, {8, 10}, {5, 9}}}, {}},
      // s = 12; bin 29: down 5 to the bound 24, up 3 to one past the last bin.
      {"walk up stops one past the last bin", 32, 5, {{{12, 10}, {29, 9}}}, {{29, 6, 9}}},
      // s = 4; bins 9 and 10 pass T ~ 9.36 but form a plateau.
      {"two adjacent equal values both fall", 32, 5, {{{4, 10}, {9, 9.5}, {10, 9.5}}}, {}},
      {"harmonic count 1 adds no candidate", 32, 1, {{{4, 10}, {9, 9}}}, {}},
      {"harmonic count 0 adds no candidate", 32, 0, {{{4, 10}, {9, 9}}}, {}},
      {"negative harmonic count adds no candidate", 32, -3, {{{4, 10}, {9, 9}}}, {}},
      {"fewer than 3 bins", 2, 5, {{{0, 1}, {1, 5}}}, {}},
      // s = 7; bin 31 lies in (28, 35), clear of both bounds, but is the last bin.
      {"last bin never a candidate", 32, 60, {{{7, 10}, {31, 9}}}, {}},
      // s = 16: with more than 256 bounds bin 4104 would lie in (4096, 4112), 8 bins from each,
      // clear of the 7 bins kept free around the 256th and 257th harmonic.
      {"harmonic count clamped to 256 bounds", 8192, 1000, {{{16, 10}, {4104, 9.9}}}, {}},
      // s = 8; bin 21: down 5 (bound 16), up 3 (bound 24); bin 27: down 3 (bound 24), up 5 (one
      // past the last bin). The spans [18, 24] and [24, 30] touch: one cluster, the larger 27 wins.
      {"touching spans form one cluster", 32, 5, {{{8, 10}, {21, 9.6}, {27, 9.8}}}, {{27, 6, 9.8}}},
      {"equal magnitudes keep the earlier winner", 32, 5, {{{8, 10}, {21, 9.7}, {27, 9.7}}}, {{21, 6, 9.7}}},
      // s = 20 (bounds 20..100). First bin 44: width 8. Then 43 and 45 appear and 44 is no longer
      // a local maximum: candidates 44 [40, 48], 43 [41, 45] and 45 [43, 47]. Both later spans lie
      // inside the first one's cluster and never win, though their magnitudes are larger.
      {"spans inside a cluster are passed over", 128, 5, {{{20, 10}, {44, 5}}, {{43, 7}, {45, 9}}}, {{44, 8, 5}}},
      // s = 6 (bounds 6, 12). Bin 9: width 6; then bin 11 appears and narrows it to 4 (its magnitude
      // stays 9.9 though its held value rose); then bin 12 hides 11 again and bin 9 would measure 6.
      {"a candidate narrows but never widens, and keeps its first magnitude",
       128,
       5,
       {{{6, 10}, {9, 9.9}}, {{9, 9.95}, {11, 9.8}}, {{12, 9.85}}},
       {{9, 4, 9.9}}},
      // s = 4. The values are chosen so that the statistical cut T works out to exactly 12.0562...:
      // bin 10 equals it and stays (width 4: down 2 to the bound 8, up 2 to 12); bin 9 falls.
      {"a value equal to the statistical cut stays",
       32,
       5,
       {{{4, 16}, {9, 8}, {10, 12.056285227644176}}},
       {{10, 4, 12.056285227644176}}},
      // Bin 25 equals the reference level exactly, so it stays through the reference cut and counts
      // in the statistical cut, which it lifts above bin 10 (without it T would equal bin 10).
      {"a value equal to the reference level stays",
       32,
       5,
       {{{4, 16}, {9, 4}, {10, 11.105242577731914}, {25, 0.2943713808618162}}},
       {}},
      {"without the bin at the reference level the same bin stays",
       32,
       5,
       {{{4, 16}, {9, 4}, {10, 11.105242577731914}}},
       {{10, 4, 11.105242577731914}}},
  };
  for (const PeakCase& c : cases) {
    SCOPED_TRACE(c.name);
    SpectrumPeakFinder finder(c.bins);
    finder.SetHarmonicCount(c.harmonicCount);
    for (const auto& values : c.spectra) {
      finder.AccumulateSpectrum(Spectrum(c.bins, 0.0, values).data());
      finder.FindPeaks();
    }
    EXPECT_EQ(finder.Peaks(), c.expected) << "got " << Describe(finder.Peaks());
  }
}

// The magnitude a Hann window gives a steady tone at d bins from a bin (1 on the bin itself):
// the main lobe spans d = -2..2, the first zero of each side lobe falls on a whole bin.
double HannLobe(double d) {
  const double pi = 3.14159265358979323846;
  if (std::fabs(d) < 1e-9) return 1.0;
  if (std::fabs(std::fabs(d) - 1.0) < 1e-9) return 0.5;
  return std::fabs(std::sin(pi * d) / (pi * d * (1.0 - d * d)));
}

// A fundamental between two bins, as the analysis shows it, and one narrow resonance.
struct BoundsCase {
  const char* name;
  double fundamental;  // in fractional bins
  int resonance;       // bin
  Peaks expected;
};

TEST(SpectrumPeakFinderTest, BoundsFollowTheHarmonicsOfAFundamentalBetweenBins) {
  const std::vector<BoundsCase> cases = {
      // A2 at 48 kHz: harmonics 10 and 11 at 187.7 and 206.5, bounds 188 and 206. Multiples of the
      // strongest bin 19 would make them 190 and 209 and the width 14.
      {"a resonance between two harmonics measures to their bounds", 18.77, 197, {{197, 18, 5}}},
      // Bin 189 lies between the multiples 171 and 190 of bin 19, but next to harmonic 10.
      {"a bin next to a harmonic above its bin is passed over", 18.77, 189, {}},
      {"a bin next to a harmonic below its bin is passed over", 18.77, 187, {}},
      // A fundamental below its strongest bin: harmonics 5 and 6 at 91.2 and 109.4 (bounds 91 and
      // 109); multiples of bin 18 would give 90 and 108 and the width 16.
      {"a fundamental below its bin", 18.23, 100, {{100, 18, 5}}},
      // Midway between bins 18 and 19 the fit is exact: harmonic 44 at 814. Two bins on either
      // side of its bound are kept clear (44 times the largest error of the fitted fundamental is
      // more than one bin), the third is not: down 3 to the bound, up 16 to harmonic 45 at 833.
      {"a high harmonic keeps two bins clear", 18.5, 816, {}},
      {"the third bin from a high harmonic is a candidate", 18.5, 817, {{817, 6, 5}}},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> spectrum(1024, 0.001);
    for (int i = 0; i < 1024; ++i) {
      const double d = i - c.fundamental;
      if (std::fabs(d) < 3.0) spectrum[static_cast<std::size_t>(i)] += 10.0 * HannLobe(d);
    }
    spectrum[static_cast<std::size_t>(c.resonance)] = 5.0;
    SpectrumPeakFinder finder(1024);
    finder.SetHarmonicCount(60);
    finder.AccumulateSpectrum(spectrum.data());
    finder.FindPeaks();
    EXPECT_EQ(finder.Peaks(), c.expected) << "got " << Describe(finder.Peaks());
  }
}

TEST(SpectrumPeakFinderTest, KeepLocalMaxima) {
  struct Case {
    std::vector<double> values;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{5}, {0}},
      {{1, 5}, {0, 0}},
      {{0, 5, 0}, {0, 5, 0}},
      {{9, 5, 9}, {0, 0, 0}},                       // ends never kept
      {{0, 5, 5, 0}, {0, 0, 0, 0}},                 // two-value plateau
      {{0, 3, 1, 4, 1, 5, 0}, {0, 3, 0, 4, 0, 5, 0}},  // decided on the entry values
      {{1, 2, 3, 2, 1}, {0, 0, 3, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<double> v = c.values;
    SpectrumPeakFinder::KeepLocalMaxima(v.data(), static_cast<std::int32_t>(v.size()));
    EXPECT_EQ(v, c.expected);
  }
}

TEST(SpectrumPeakFinderTest, NonFiniteMagnitudesAreIgnored) {
  SpectrumPeakFinder finder(128);
  std::vector<double> spectrum = Spectrum(128, 0.4, {{10, 24}, {15, 19}});
  spectrum[30] = std::numeric_limits<double>::infinity();
  spectrum[31] = std::numeric_limits<double>::quiet_NaN();
  finder.AccumulateSpectrum(spectrum.data());
  EXPECT_TRUE(std::isfinite(finder.GetReferenceLevel()));
  EXPECT_EQ(finder.PeakHold()[30], 0.0);
  EXPECT_EQ(finder.PeakHold()[31], 0.0);
  finder.FindPeaks();
  EXPECT_EQ(finder.Peaks(), (Peaks{{15, 10, 19}})) << Describe(finder.Peaks());
}

TEST(SpectrumPeakFinderTest, AnalysisOnTheAudioThreadAllocatesNothing) {
  // The plug-in's finder: 4096 bins, harmonic count 60, a spectrum with many narrow peaks that
  // fill the candidate list over a few calls.
  SpectrumPeakFinder finder(4096);
  finder.SetHarmonicCount(60);
  std::vector<double> spectrum(4096);
  test::AllocationGuard guard;
  for (int call = 0; call < 8; ++call) {
    for (int i = 0; i < 4096; ++i)
      spectrum[static_cast<std::size_t>(i)] = 0.01 + ((i * 7919 + call * 104729) % 997 == 0 ? 50.0 + call : 0.0);
    spectrum[40] = 100.0;
    finder.AccumulateSpectrum(spectrum.data());
    finder.FindPeaks();
  }
  EXPECT_EQ(guard.Count(), 0u);
  EXPECT_FALSE(finder.Peaks().empty());
}

}  // namespace
}  // namespace vardel
