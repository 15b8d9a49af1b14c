// vardel-render with VardelOrvanthe itself: it learns the resonances of a synthesised file, cuts
// them and leaves the rest of the spectrum alone, and "Delta" renders what the cuts remove.

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "host/audio_file.h"
#include "host/test_signal.h"
#include "render_cli.h"

namespace vardel::host::test {
namespace {

// Amplitude of the component at frequency f, from a single-bin DFT over whole periods, skipping the
// first half second while the filters settle.
double Amplitude(const std::vector<float>& x, double sampleRate, double f) {
  const auto start = static_cast<std::size_t>(0.5 * sampleRate);
  double re = 0.0, im = 0.0;
  for (std::size_t i = start; i < x.size(); ++i) {
    const double phase = 2.0 * std::numbers::pi * f * static_cast<double>(i) / sampleRate;
    re += static_cast<double>(x[i]) * std::cos(phase);
    im += static_cast<double>(x[i]) * std::sin(phase);
  }
  return 2.0 * std::hypot(re, im) / static_cast<double>(x.size() - start);
}

double Db(double ratio) { return 20.0 * std::log10(ratio); }

using RenderProduct = RenderCliTest;

TEST_F(RenderProduct, LearnsTheResonancesAndCutsOnlyThere) {
  const std::vector<Resonance> resonances{{110.0, 0.25}, {1250.0, 0.08}, {2900.0, 0.06}, {4700.0, 0.05}};
  WriteAudioFile(dir / "resonant.wav", MakeResonantSignal(48000, 8.0, resonances));
  const std::string state = (dir / "learned.state").string();
  const RenderRun learn = Render({(dir / "resonant.wav").string(), "-o", (dir / "learned.wav").string(), "--plugin",
                                  VARDEL_PRODUCT_BUNDLE, "--learn-mode", "play-to-stop", "--save-state", state,
                                  "--report", (dir / "report.json").string()});
  ASSERT_EQ(learn.exitCode, 0) << learn.err;
  const auto report = nlohmann::json::parse(Slurp(dir / "report.json"));
  ASSERT_TRUE(report["learningComplete"].get<bool>());
  const double binHz = 48000.0 / 8192.0;
  std::vector<double> bandFrequencies;
  for (const auto& band : report["bands"]) bandFrequencies.push_back(band["frequency"].get<double>());
  // The strongest tone bounds the search for peaks and is never cut itself.
  for (std::size_t k = 1; k < resonances.size(); ++k) {
    const Resonance& r = resonances[k];
    bool found = false;
    for (const auto& band : report["bands"]) {
      if (std::abs(band["frequency"].get<double>() - r.frequency) <= 2.0 * binHz) {
        found = true;
        EXPECT_LT(band["appliedGain"].get<double>(), 0.0) << r.frequency;
        EXPECT_NEAR(band["appliedGain"].get<double>(), band["learnedCut"].get<double>() * 0.5, 1e-9);
      }
    }
    EXPECT_TRUE(found) << "no band at " << r.frequency << " Hz";
  }

  // Through the learned cuts: a sine at each learned resonance drops, sines away from every cut
  // pass untouched.
  std::vector<double> onCuts;
  for (std::size_t k = 1; k < resonances.size(); ++k) onCuts.push_back(resonances[k].frequency);
  const std::vector<double> elsewhere{90.0, 700.0, 2100.0, 6500.0, 12000.0};
  AudioData probe;
  probe.sampleRate = 48000;
  probe.channels.assign(2, std::vector<float>(3 * 48000));
  std::vector<double> all = onCuts;
  all.insert(all.end(), elsewhere.begin(), elsewhere.end());
  for (auto& ch : probe.channels)
    for (std::size_t i = 0; i < ch.size(); ++i) {
      double v = 0.0;
      for (double f : all) v += 0.1 * std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / 48000.0);
      ch[i] = static_cast<float>(v);
    }
  WriteAudioFile(dir / "probe.wav", probe);
  const RenderRun cut = Render({(dir / "probe.wav").string(), "-o", (dir / "cut.wav").string(), "--plugin",
                                VARDEL_PRODUCT_BUNDLE, "--load-state", state});
  ASSERT_EQ(cut.exitCode, 0) << cut.err;
  const AudioData out = ReadAudioFile(dir / "cut.wav");
  const auto change = [&](double f) {
    return Db(Amplitude(out.channels[0], 48000, f) / Amplitude(probe.channels[0], 48000, f));
  };
  for (double f : onCuts) EXPECT_LT(change(f), 0.0) << f << " Hz, a learned resonance, is cut";
  for (double f : elsewhere) {
    double nearestOctaves = 1e9;
    for (double b : bandFrequencies) nearestOctaves = std::min(nearestOctaves, std::abs(std::log2(b / f)));
    if (nearestOctaves > 0.5) {
      EXPECT_NEAR(change(f), 0.0, 0.05) << f << " Hz, half an octave from every cut";
    }
  }

  // "Delta": what the cuts remove, sample for sample the cut output minus the input.
  const RenderRun delta = Render({(dir / "probe.wav").string(), "-o", (dir / "delta.wav").string(), "--plugin",
                                  VARDEL_PRODUCT_BUNDLE, "--load-state", state, "--delta", "on"});
  ASSERT_EQ(delta.exitCode, 0) << delta.err;
  const AudioData d = ReadAudioFile(dir / "delta.wav");
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < d.Frames(); i += 13)
      ASSERT_NEAR(d.channels[c][i], out.channels[c][i] - probe.channels[c][i], 1e-5) << c << ":" << i;
}

// What scripts/demo runs: vardel-render without a file synthesises a note off the analysis bins,
// at full level from its first sample, with resonances between its harmonics, and learns in "Auto".
TEST_F(RenderProduct, TheDemoCutsEveryPlantedResonanceAndNoHarmonic) {
  const RenderRun demo = Render({"-o", (dir / "demo.wav").string(), "--plugin", VARDEL_PRODUCT_BUNDLE, "--report",
                                 (dir / "report.json").string()});
  ASSERT_EQ(demo.exitCode, 0) << demo.err;
  const NoteSignal note = DemoNote();
  EXPECT_NE(demo.err.find("110 Hz note"), std::string::npos) << demo.err;
  const auto report = nlohmann::json::parse(Slurp(dir / "report.json"));
  ASSERT_TRUE(report["learningComplete"].get<bool>());
  const double binHz = 48000.0 / 8192.0;
  for (double hz : note.resonances) {
    double deepest = 0.0;
    for (const auto& band : report["bands"]) {
      if (std::abs(band["frequency"].get<double>() - hz) <= 2.0 * binHz)
        deepest = std::min(deepest, band["learnedCut"].get<double>());
    }
    EXPECT_LE(deepest, -3.0) << "the resonance at " << hz << " Hz";
  }
  for (const auto& band : report["bands"]) {
    const double hz = band["frequency"].get<double>();
    const double k = std::round(hz / note.fundamental);
    if (k < 1 || k > note.harmonics || std::abs(hz - k * note.fundamental) > binHz) continue;
    EXPECT_GT(band["learnedCut"].get<double>(), -1.0) << "a cut at " << hz << " Hz, on harmonic " << k;
  }
}

}  // namespace
}  // namespace vardel::host::test
