// Turning peaks into bands, pinned number by number: spectra of known peaks go straight into the
// peak finder, and a one-frame block (too short for an analysis of its own) sets the bands.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "plugin_harness.h"
#include "vardel_orvanthe_test_access.h"

namespace vardel {
namespace {

using test::PluginHarness;

constexpr double kRate = 48000.0;
constexpr int kToneBin = 20;  // the strongest bin: peaks are searched between its multiples

struct Peak {
  int bin;
  double magnitude;
};

std::vector<double> Spectrum(double floor, double tone, const std::vector<Peak>& peaks) {
  std::vector<double> s(kAnalysisBinCount, floor);
  s[kToneBin] = tone;
  for (const Peak& p : peaks) s[static_cast<std::size_t>(p.bin)] = p.magnitude;
  return s;
}

struct PeakFeeder {
  PeakFeeder() {
    h.SetParam(kParamLearnMode, kLearnModeFromPlayToStop);  // nothing ends learning by itself
    h.SetParam(kParamEffectAmount, 50.0);
  }
  // Feeds one analysis and lets a block set the bands; returns the reference level, a fraction of
  // the mean of every bin's highest magnitude so far.
  double Feed(const std::vector<double>& spectrum) {
    for (std::size_t i = 0; i < held.size(); ++i) held[i] = std::max(held[i], spectrum[i]);
    access.peakFinderToFeed().AccumulateSpectrum(spectrum.data());
    access.peakFinderToFeed().FindPeaks();
    h.Process(1);
    double sum = 0;
    for (double v : held) sum += v;
    reference = std::max(reference, kPeakLevelFraction * sum / kAnalysisBinCount);
    return reference;
  }
  LearnedBand Band(std::size_t i) const { return h.Snapshot().bands[i]; }

  PluginHarness h{kRate, 256};
  VardelOrvantheTestAccess access{*h.plugin};
  std::vector<double> held = std::vector<double>(kAnalysisBinCount, 0.0);
  double reference = 0;
};

double CutDb(double reference, double magnitude) { return 20 * std::log10(reference / magnitude); }

// Each peak becomes a band, largest first: at its bin's frequency truncated to whole hertz (bin 188
// is 1101.56 Hz), with Q = bin / width (the width reaching to the nearest other peak or multiple
// of the strongest bin on each side, twice the nearer), and a cut that brings it to the reference
// level; the deepest cut is scaled to 18 dB when deeper, and left as measured when not.
TEST(BandSetUp, PeaksBecomeBandsByTheSetUpArithmetic) {
  struct Case {
    const char* name;
    double floor, tone;
    std::vector<Peak> peaks;  // largest first
    std::vector<double> widths;
    bool scaled;
  };
  const Case cases[] = {
      // Bin 105 reaches 5 bins down to 100, 127 reaches 7 down to 120, 188 reaches 8 down to 180.
      {"deep peaks, scaled", 0.001, 1.0, {{127, 0.3}, {188, 0.2}, {105, 0.1}}, {14, 16, 10}, true},
      {"shallow peaks, as measured", 0.02, 0.045, {{188, 0.04}, {127, 0.035}}, {16, 14}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeakFeeder s;
    const double reference = s.Feed(Spectrum(c.floor, c.tone, c.peaks));
    double deepest = 0;
    for (const Peak& p : c.peaks) deepest = std::min(deepest, CutDb(reference, p.magnitude));
    ASSERT_EQ(deepest < kMaxLearnedCutDb, c.scaled) << deepest;
    const double scale = c.scaled ? kMaxLearnedCutDb / deepest : 1.0;
    for (std::size_t j = 0; j < c.peaks.size(); ++j) {
      const Peak& p = c.peaks[j];
      const LearnedBand band = s.Band(j);
      EXPECT_TRUE(band.enabled) << j;
      EXPECT_EQ(band.frequency, static_cast<std::int32_t>(p.bin * kRate / kAnalysisFftSize)) << j;
      EXPECT_DOUBLE_EQ(band.q, p.bin / c.widths[j]) << j;
      EXPECT_NEAR(band.learnedGain, CutDb(reference, p.magnitude) * scale, 1e-9) << j;
      EXPECT_NEAR(band.gainDb, band.learnedGain * 0.5, 1e-9) << j;
    }
    EXPECT_EQ(s.Band(0).frequency, c.peaks[0].bin == 188 ? 1101 : 744);
    if (c.scaled) {
      EXPECT_NEAR(s.Band(2).learnedGain, kMaxLearnedCutDb * CutDb(reference, 0.1) / deepest, 1e-9);
    }
    for (std::size_t j = c.peaks.size(); j < kBandCount; ++j) EXPECT_FALSE(s.Band(j).enabled) << j;
  }
}

// The peak list shrinks and reorders as learning goes on. A band left from an earlier list must
// not stay on a frequency that another band now cuts (the two cuts would add up beyond 18 dB); a
// peak that no longer calls for a cut keeps the cut it learned, on its own frequency.
TEST(BandSetUp, BandsLeftFromAnEarlierListNeverStack) {
  PeakFeeder s;
  // Three peaks, in this order: bands 0, 1 and 2.
  const std::vector<Peak> first = {{105, 0.3}, {127, 0.2}, {188, 0.1}};
  s.Feed(Spectrum(0.001, 1.0, first));
  ASSERT_EQ(s.Band(2).frequency, 1101);
  const double earlierCut = s.Band(2).learnedGain;
  ASSERT_LT(earlierCut, 0.0);

  // A peak at 113 bridges 105 and 127 into one cluster, which 105 wins: the list is now 105 and
  // 188, so 188 moves to band 1 and band 2 has no peak.
  std::vector<Peak> second = first;
  second.push_back({113, 0.06});
  s.Feed(Spectrum(0.001, 1.0, second));
  EXPECT_EQ(s.Band(0).frequency, 615);
  EXPECT_EQ(s.Band(1).frequency, 1101);
  EXPECT_FALSE(s.Band(2).enabled);
  EXPECT_EQ(s.access.learnedGain(2), 0.0);

  // A louder floor lifts the reference above peak 188: it calls for no cut any more, and its band
  // keeps the cut it learned while it still stood out.
  const double oneAbove = s.Band(1).learnedGain;
  const double reference = s.Feed(Spectrum(0.4, 1.0, second));
  ASSERT_GE(CutDb(reference, 0.1), 0.0);
  EXPECT_TRUE(s.Band(1).enabled);
  EXPECT_EQ(s.Band(1).frequency, 1101);
  EXPECT_EQ(s.Band(1).learnedGain, oneAbove);

  std::map<std::int32_t, int> bandsAt;
  for (const LearnedBand& b : s.h.Snapshot().bands) {
    if (!b.enabled) continue;
    EXPECT_EQ(++bandsAt[b.frequency], 1) << b.frequency << " Hz";
  }
}

}  // namespace
}  // namespace vardel
