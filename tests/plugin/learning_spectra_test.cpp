// The peak finder fed as block processing feeds it: the plug-in's own analysis of an input
// history every 256 samples, the first sound's start left out by the gate, notes and drums as a
// recording brings them. The harmonics of a note are never candidates, wherever its fundamental
// lies between two bins; a note starting after silence leaves no peaks beside them; drum hits
// after digital silence are learned from their starts on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "dsp/spectrum_peak_finder.h"
#include "plugin/first_sound_gate.h"
#include "plugin/spectrum_analysis.h"

namespace vardel {

void PrintTo(const SpectralPeak& p, std::ostream* os) {
  *os << "(" << p.bin << ", " << p.width << ", " << p.magnitude << ")";
}

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kHop = 256;

struct Learner {
  explicit Learner(bool gatedByFirstSound) : gated(gatedByFirstSound) {
    finder.SetHarmonicCount(kPeakFinderHarmonicCount);
  }

  // Plays samples into the history, analysing after every kHop of them.
  void Play(const std::vector<double>& samples) {
    for (double x : samples) {
      history.Append(x);
      gate.Follow(x);
      if (++sinceAnalysis < kHop) continue;
      sinceAnalysis = 0;
      AnalyseHistory(history, transform.data(), spectrum.data());
      if (!gated || gate.WindowAfterFirstSound()) finder.AccumulateSpectrum(spectrum.data());
      finder.FindPeaks();
    }
  }

  bool gated;
  SampleHistory history;
  FirstSoundGate gate;
  SpectrumPeakFinder finder{kAnalysisBinCount};
  std::vector<FftComplex> transform = std::vector<FftComplex>(kAnalysisTransformSize);
  std::vector<double> spectrum = std::vector<double>(kAnalysisBinCount);
  int sinceAnalysis = 0;
};

struct Resonance {
  double bin, amplitude;
};

// A note with harmonics up to harmonicCount (amplitude(n) for the n-th), resonances ringing as
// steady sines, and a little noise.
std::vector<double> Note(double fundamentalBin, int harmonicCount, const std::function<double(int)>& amplitude,
                         const std::vector<Resonance>& resonances, int frames, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 0.001);
  std::vector<double> x(static_cast<std::size_t>(frames));
  const double step = 2.0 * kPi * fundamentalBin / kAnalysisFftSize;
  for (int i = 0; i < frames; ++i) {
    double v = noise(random);
    for (int n = 1; n <= harmonicCount && n * fundamentalBin < kAnalysisBinCount - 4; ++n)
      v += amplitude(n) * std::sin(n * step * i + n);
    for (const Resonance& r : resonances) v += r.amplitude * std::sin(2.0 * kPi * r.bin / kAnalysisFftSize * i);
    x[static_cast<std::size_t>(i)] = v;
  }
  return x;
}

// Candidates within `reach` bins of a harmonic of the fundamental.
std::string CandidatesBesideHarmonics(const SpectrumPeakFinder& finder, double fundamentalBin, double reach) {
  std::string found;
  for (const SpectralPeak& c : finder.Candidates()) {
    const double k = std::round(c.bin / fundamentalBin);
    if (k >= 1 && std::fabs(c.bin - k * fundamentalBin) <= reach)
      found += " bin " + std::to_string(c.bin) + " (harmonic " + std::to_string(static_cast<int>(k)) + ")";
  }
  return found;
}

TEST(LearningSpectra, TheHarmonicsOfANoteAreNeverCandidates) {
  PrepareAnalysis();
  const auto darkening = [](int n) { return 0.3 / n; };
  const auto bright = [](int n) { return 0.3 / std::sqrt(n); };  // every one of 60 harmonics stands out
  struct Case {
    double fundamentalBin;
    std::function<double(int)> amplitude;
  };
  // Low and high notes, their fundamentals anywhere between two bins.
  const std::vector<Case> cases = {{14.06, darkening}, {14.5, bright},     {18.77, darkening}, {18.77, bright},
                                   {25.33, bright},    {37.91, darkening}, {47.5, bright},     {60.2, bright}};
  for (const Case& c : cases) {
    SCOPED_TRACE("fundamental on bin " + std::to_string(c.fundamentalBin));
    // Resonances halfway between harmonics 7 and 8, and 31 and 32, twice as loud as the 7th.
    const std::vector<Resonance> resonances = {{7.5 * c.fundamentalBin, 2.0 * c.amplitude(7)},
                                               {31.5 * c.fundamentalBin, 2.0 * c.amplitude(7)}};
    Learner learner(true);
    learner.Play(Note(c.fundamentalBin, kPeakFinderHarmonicCount, c.amplitude, resonances, 3 * kAnalysisFftSize, 3));
    EXPECT_EQ(CandidatesBesideHarmonics(learner.finder, c.fundamentalBin, 1.0), "");
    for (const Resonance& r : resonances) {
      bool found = false;
      for (const SpectralPeak& p : learner.finder.Peaks()) found |= std::fabs(p.bin - r.bin) <= 1.0;
      EXPECT_TRUE(found) << "the resonance on bin " << r.bin << " is not among the peaks";
    }
  }
}

TEST(LearningSpectra, AnAbruptStartLeavesNoCandidatesBesideTheHarmonics) {
  PrepareAnalysis();
  // A2 at 48 kHz, at full level from its first sample: once after the zero history of a new
  // learning run, once after the silence a stopped transport gave.
  const double fundamental = 18.77;
  std::vector<double> note = Note(
      fundamental, 24, [](int n) { return 0.3 / n; }, {}, 3 * kAnalysisFftSize, 5);
  std::vector<double> afterSilence(20000, 0.0);
  afterSilence.insert(afterSilence.end(), note.begin(), note.end());
  for (const std::vector<double>* input : {&note, &afterSilence}) {
    SCOPED_TRACE(input == &note ? "from the start of learning" : "after silence");
    Learner gated(true);
    gated.Play(*input);
    EXPECT_EQ(CandidatesBesideHarmonics(gated.finder, fundamental, 3.0), "");
    // The same spectra all learned: the start spreads the harmonics into peaks beside them.
    Learner everySpectrum(false);
    everySpectrum.Play(*input);
    EXPECT_NE(CandidatesBesideHarmonics(everySpectrum.finder, fundamental, 3.0), "");
  }
}

// A drum hit: a stick's click and a few pitched modes that decay to exact zeros.
std::vector<double> DrumHit(const std::vector<Resonance>& modes, double decaySeconds, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 0.05);
  const int length = 14000;
  std::vector<double> hit(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    const double envelope = std::exp(-i / (decaySeconds * 48000.0)) * (1.0 - static_cast<double>(i) / length);
    double v = i < 200 ? noise(random) : 0.0;  // the stick
    for (const Resonance& m : modes) v += m.amplitude * std::sin(2.0 * kPi * m.bin / kAnalysisFftSize * i);
    hit[static_cast<std::size_t>(i)] = envelope * v;
  }
  return hit;
}

TEST(LearningSpectra, DrumHitsAfterDigitalSilenceAreLearnedFromTheirStarts) {
  PrepareAnalysis();
  // The kick's low mode is the strongest of all, so every spectrum learned takes it as the
  // fundamental; the other modes lie between its multiples.
  const std::vector<double> kick = DrumHit({{10.3, 0.4}, {25.75, 0.12}, {66.95, 0.08}}, 0.08, 1);
  const std::vector<double> tom = DrumHit({{46.35, 0.15}, {87.55, 0.1}, {149.35, 0.06}}, 0.12, 2);
  const std::vector<double> snare = DrumHit({{108.15, 0.12}, {221.45, 0.1}, {128.75, 0.06}}, 0.05, 3);
  // Every hit starts on the same step of the analysis hop, after more than a window of silence,
  // so the kick's later starts give exactly the spectra its first start gave.
  const int spacing = 141 * kHop;
  std::vector<double> pattern;
  for (const std::vector<double>* hit : {&kick, &snare, &tom, &kick, &snare, &kick}) {
    std::vector<double> beat(static_cast<std::size_t>(spacing), 0.0);
    std::copy(hit->begin(), hit->end(), beat.begin());
    pattern.insert(pattern.end(), beat.begin(), beat.end());
  }
  Learner gated(true), everySpectrum(false);
  gated.Play(pattern);
  everySpectrum.Play(pattern);
  // Only the first start is left out, and the same kick's next start brings what it held.
  EXPECT_EQ(gated.finder.PeakHold(), everySpectrum.finder.PeakHold());
  // So the same modes are learned. What the first start alone gave is how a peak looked when it
  // was first found there: spread by the start onto the next bin, or lower (its held value then
  // sets the depth of its cut).
  const auto bins = [](const SpectrumPeakFinder& finder) {
    std::vector<std::int32_t> b;
    for (const SpectralPeak& p : finder.Peaks()) b.push_back(p.bin);
    std::sort(b.begin(), b.end());
    return b;
  };
  const std::vector<std::int32_t> learned = bins(gated.finder), before = bins(everySpectrum.finder);
  ASSERT_EQ(learned.size(), before.size());
  for (std::size_t i = 0; i < learned.size(); ++i) EXPECT_LE(std::abs(learned[i] - before[i]), 1) << "peak " << i;
  EXPECT_GE(learned.size(), 6u) << "the modes of every drum are learned";
}

}  // namespace
}  // namespace vardel
