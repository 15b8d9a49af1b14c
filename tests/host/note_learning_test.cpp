// Notes learned through the product bundle the way a DAW user meets them: the plug-in waits with
// the transport stopped and the input silent, then play starts and a sustained note sounds,
// abruptly or swelling in, and after a few seconds the transport stops ("From Play to Stop").
// Wherever the fundamental lies between two analysis bins, learning cuts the narrow resonances
// that ring between the harmonics and none of the harmonics themselves; a note whose fundamental
// lies exactly on a bin learns what it always did.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/audio_file.h"
#include "host/band_report.h"
#include "host/hosted_plugin.h"
#include "host/test_signal.h"
#include "host/vst3_module.h"

namespace vardel::host::test {
namespace {

constexpr int32_t kBlock = 512;
constexpr double kNoteSeconds = 3.0;
constexpr int kHarmonics = 24;
// Between harmonics, where a body or a room rings; the last one where low notes pack their
// harmonics closest.
constexpr double kResonanceMultiples[] = {7.5, 15.5, 31.5};

struct ExpectedBand {
  double frequency, q, learnedCut;
};

struct NoteCase {
  double fundamental;  // hertz
  double rate;
  double fadeInSeconds;  // 0: the note starts at full level
  // For a fundamental on a bin: the bands it has always learned (none given: off the bins). The
  // note then plays its first quarter second with "Bypass" on, so that learning hears it only
  // once its start has left the analysis window: the start is what learning now leaves out, the
  // bins it sounds on are what must learn as before.
  std::vector<ExpectedBand> unchanged;
};

std::string Describe(const NoteCase& c) {
  char text[96];
  std::snprintf(text, sizeof text, "%.2f Hz at %.0f Hz, %s", c.fundamental, c.rate,
                c.fadeInSeconds > 0.0 ? "faded in" : "starting abruptly");
  return text;
}

NoteSignal Note(const NoteCase& c) {
  NoteSignal note;
  note.fundamental = c.fundamental;
  note.harmonics = kHarmonics;
  for (double m : kResonanceMultiples) note.resonances.push_back(m * c.fundamental);
  note.fadeInSeconds = c.fadeInSeconds;
  return note;
}

struct Learned {
  std::string failure;  // empty when the plug-in did its part
  std::vector<LearnedBand> bands;
};

Learned LearnNote(const Vst3Module& module, const NoteCase& c) {
  Learned result;
  HostedPlugin plugin(module, "vardel-note-test");
  const auto mode = plugin.FindParameter("Learn mode");
  const auto bypass = plugin.FindParameter("Bypass");
  const auto playToStop = mode ? plugin.NormalisedFromText(*mode, "From Play to Stop") : std::nullopt;
  if (!playToStop || !bypass || !plugin.SetChannels(2) || !plugin.Start(c.rate, kBlock, false)) {
    result.failure = "the plug-in refused the set-up";
    return result;
  }
  plugin.QueueChange(*mode, *playToStop);
  plugin.Flush();

  const AudioData note = MakeNoteSignal(c.rate, kNoteSeconds, Note(c), 2, 11);
  std::vector<float> silence(kBlock, 0.0f), outLeft(kBlock), outRight(kBlock);
  float* out[2] = {outLeft.data(), outRight.data()};
  const auto play = [&](const float* left, const float* right, bool playing) {
    const float* in[2] = {left, right};
    return plugin.Process(const_cast<float* const*>(in), out, 2, kBlock, {.playing = playing}) == 0;
  };
  const auto blocks = [&](double seconds) { return static_cast<int>(seconds * c.rate / kBlock); };

  // A quarter of a second stopped in silence, then the note with the transport rolling.
  bool ok = true;
  for (int b = 0; b < blocks(0.25); ++b) ok &= play(silence.data(), silence.data(), false);
  const std::size_t bypassedFrames = c.unchanged.empty() ? 0 : static_cast<std::size_t>(0.25 * c.rate);
  if (bypassedFrames > 0) plugin.QueueChange(*bypass, 1.0);
  for (std::size_t start = 0; start + kBlock <= note.Frames(); start += kBlock) {
    if (bypassedFrames > 0 && start < bypassedFrames && start + kBlock >= bypassedFrames)
      plugin.QueueChange(*bypass, 0.0);
    ok &= play(note.channels[0].data() + start, note.channels[1].data() + start, true);
  }
  // Stopped: the DAW goes on sending silence until learning has completed.
  std::optional<LearnedState> learned;
  for (int b = 1; ok && b <= blocks(2.0); ++b) {
    ok &= play(silence.data(), silence.data(), false);
    if (b % 8 != 0) continue;
    const auto state = plugin.SaveState();
    learned = state ? ReadLearnedState(*state) : std::nullopt;
    if (learned && learned->learningComplete) break;
  }
  plugin.Stop();
  if (!ok) result.failure = "a block failed";
  else if (!learned || !learned->learningComplete) result.failure = "learning did not complete after the stop";
  else result.bands = learned->bands;
  return result;
}

std::string Listing(const std::vector<LearnedBand>& bands) {
  std::string s;
  char line[96];
  for (const LearnedBand& b : bands) {
    std::snprintf(line, sizeof line, "  {%.0f, %.17g, %.17g},\n", b.frequency, b.q, b.learnedCut);
    s += line;
  }
  return s.empty() ? "  (no bands)\n" : s;
}

TEST(NoteLearning, CutsTheResonancesBetweenTheHarmonicsAndNeverAHarmonic) {
  const double kFaded = 0.5, kAbrupt = 0.0;
  std::vector<NoteCase> cases;
  for (double rate : {44100.0, 48000.0}) {
    for (double fundamental : {82.41, 110.0, 146.83, 196.0, 261.63}) {
      cases.push_back({fundamental, rate, kFaded, {}});
      cases.push_back({fundamental, rate, kAbrupt, {}});
    }
  }
  // Fundamentals on bin 20 at 44.1 kHz and on bin 19 at 48 kHz: every harmonic on a bin too.
  cases.push_back({20 * 44100.0 / 8192,
                   44100.0,
                   kFaded,
                   {{807, 7.5, -16.755620447797412}, {1668, 77.5, -16.018767551818325}, {3391, 31.5, -18}}});
  cases.push_back({19 * 48000.0 / 8192,
                   48000.0,
                   kFaded,
                   {{832, 7.8888888888888893, -18},
                    {1728, 16.388888888888889, -13.92122687022038},
                    {3503, 33.222222222222221, -15.163648820015366}}});

  // The cases are independent instances of one module: learn them side by side.
  const Vst3Module module(VARDEL_PRODUCT_BUNDLE);
  std::vector<Learned> results(cases.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < cases.size(); i = next++) results[i] = LearnNote(module, cases[i]);
    });
  }
  for (std::thread& w : workers) w.join();

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const NoteCase& c = cases[i];
    const Learned& learned = results[i];
    SCOPED_TRACE(Describe(c));
    ASSERT_EQ(learned.failure, "");
    const double binHz = c.rate / 8192.0;

    for (const LearnedBand& band : learned.bands) {
      const double k = std::round(band.frequency / c.fundamental);
      if (k < 1 || k > kHarmonics) continue;
      EXPECT_FALSE(std::abs(band.frequency - k * c.fundamental) <= binHz && band.learnedCut < -1.0)
          << "a cut of " << band.learnedCut << " dB at " << band.frequency << " Hz, on harmonic " << k << "\n"
          << Listing(learned.bands);
    }

    int resonancesCut = 0;
    for (double m : kResonanceMultiples) {
      const double hz = m * c.fundamental;
      resonancesCut += std::any_of(learned.bands.begin(), learned.bands.end(), [&](const LearnedBand& band) {
        return std::abs(band.frequency - hz) <= 2.0 * binHz && band.learnedCut <= -3.0;
      });
    }
    EXPECT_GE(resonancesCut, 2) << Listing(learned.bands);

    if (!c.unchanged.empty()) {
      ASSERT_EQ(learned.bands.size(), c.unchanged.size()) << Listing(learned.bands);
      for (std::size_t b = 0; b < c.unchanged.size(); ++b) {
        EXPECT_EQ(learned.bands[b].frequency, c.unchanged[b].frequency) << Listing(learned.bands);
        EXPECT_NEAR(learned.bands[b].q, c.unchanged[b].q, 1e-9 * c.unchanged[b].q) << Listing(learned.bands);
        // A stop now ends learning once it has lasted, and the analyses of the stop are no longer
        // learned from: depths move by thousandths of a decibel, nothing else does.
        EXPECT_NEAR(learned.bands[b].learnedCut, c.unchanged[b].learnedCut, 0.01) << Listing(learned.bands);
      }
    }
  }
}

}  // namespace
}  // namespace vardel::host::test
