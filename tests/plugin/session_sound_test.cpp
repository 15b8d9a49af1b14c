// What a listener hears in a session: cuts that start, restart and move without a dip, a burst or
// a click, and learned cuts that never pile up on one frequency.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "one_cut_state.h"
#include "plugin_harness.h"
#include "resonant_noise.h"
#include "speech_over_resonances.h"

namespace vardel {
namespace {

using test::PluginHarness;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr double kPi = 3.14159265358979323846;
const std::vector<double> kResonances = {700.0, 1250.0, 1730.0, 2900.0, 3600.0, 4700.0, 7100.0};
// A stop ends "From Play to Stop" learning, and the cuts start, in this stopped block.
const auto kStopBlocks = static_cast<std::size_t>(std::ceil(kStopSettleSeconds * kRate / kBlock));

// Noise that rings at kResonances over a quiet 110 Hz hum.
std::vector<double> Material(double seconds, double gain, unsigned seed) {
  test::ResonantNoise source(kRate, kResonances, seed, 110.0, 0.05);
  std::vector<double> x(static_cast<std::size_t>(seconds * kRate));
  for (double& v : x) v = gain * source.Next();
  return x;
}

// Feeds blocks of input (both channels) from sample `from` on and collects channel 0.
struct Player {
  explicit Player(PluginHarness& harness) : h(harness) {}
  void Play(const std::vector<double>& input, std::size_t from, std::size_t blocks) {
    for (std::size_t b = 0; b < blocks; ++b) {
      std::size_t i = from + b * kBlock;
      h.ProcessFrom([&] { return input[i++]; }, kBlock);
      out.insert(out.end(), h.out[0].begin(), h.out[0].begin() + kBlock);
    }
  }
  PluginHarness& h;
  std::vector<double> out;
};

double RmsDb(const std::vector<double>& x, std::size_t start, std::size_t n) {
  double sum = 0;
  for (std::size_t i = start; i < start + n; ++i) sum += x[i] * x[i];
  return 10 * std::log10(sum / static_cast<double>(n) + 1e-30);
}

IByteChunk SavedState(const PluginHarness& h) {
  IByteChunk chunk;
  h.plugin->WriteStateChunk(chunk);
  return chunk;
}

// Where a cut starts (learning completes, learning completes again on quieter material, "Bypass"
// is released after quieter material), its output is compared window by window with that of a
// twin instance that holds the same learned state and has been filtering the same input for a
// second already: both hear exactly the same, so any difference is the start itself.
TEST(SessionSound, CutsStartAtTheSteadyLevel) {
  enum class Start { kLearningCompletes, kRelearnedQuieter, kBypassReleasedAfterQuieter };
  const std::size_t learnBlocks = static_cast<std::size_t>(4 * kRate / kBlock);
  const std::size_t secondBlocks = static_cast<std::size_t>(kRate / kBlock);
  for (const Start start : {Start::kLearningCompletes, Start::kRelearnedQuieter, Start::kBypassReleasedAfterQuieter}) {
    SCOPED_TRACE(static_cast<int>(start));
    const std::vector<double> loud = Material(12, 1.0, 21);
    std::vector<double> input = loud;
    PluginHarness a(kRate, kBlock);
    Player played(a);
    a.SetParam(kParamEffectAmount, 100.0);
    a.SetParam(kParamLearnMode, kLearnModeFromPlayToStop);
    a.plugin->SetTransportPlaying(true);
    played.Play(input, 0, learnBlocks);
    a.plugin->SetTransportPlaying(false);
    played.Play(input, learnBlocks * kBlock, kStopBlocks - 1);
    std::size_t startBlock = learnBlocks + kStopBlocks - 1;  // the block in which the cuts start
    if (start != Start::kLearningCompletes) {
      // A second of the learned cuts on loud audio, then the material 20 dB down.
      played.Play(input, startBlock * kBlock, secondBlocks);
      const std::size_t quietBlock = startBlock + secondBlocks;
      for (std::size_t i = quietBlock * kBlock; i < input.size(); ++i) input[i] *= 0.1;
      if (start == Start::kRelearnedQuieter) {
        a.plugin->RestartLearning();
        a.plugin->SetTransportPlaying(true);
        played.Play(input, quietBlock * kBlock, learnBlocks);
        a.plugin->SetTransportPlaying(false);
        played.Play(input, (quietBlock + learnBlocks) * kBlock, kStopBlocks - 1);
        startBlock = quietBlock + learnBlocks + kStopBlocks - 1;
      } else {
        a.SetParam(kParamBypass, 1.0);
        played.Play(input, quietBlock * kBlock, secondBlocks);
        a.SetParam(kParamBypass, 0.0);
        startBlock = quietBlock + secondBlocks;
      }
    }
    played.Play(input, startBlock * kBlock, 40);
    ASSERT_TRUE(a.Snapshot().filtersSetup);

    PluginHarness b(kRate, kBlock);
    b.plugin->ReadStateChunk(SavedState(a), 0);
    Player twin(b);
    twin.Play(input, (startBlock - secondBlocks) * kBlock, secondBlocks + 40);

    // 5 ms windows over the first 60 ms; "Bypass" fades its first 5 ms from the dry input.
    const std::size_t window = static_cast<std::size_t>(0.005 * kRate);
    const std::size_t first = start == Start::kBypassReleasedAfterQuieter ? 1 : 0;
    for (std::size_t w = first; w < 12; ++w) {
      const double heard = RmsDb(played.out, startBlock * kBlock + w * window, window);
      const double steady = RmsDb(twin.out, secondBlocks * kBlock + w * window, window);
      EXPECT_NEAR(heard, steady, 1.0) << "window " << w;
    }
  }
}

// The largest step from one output sample to the next around a switch, for a sine of amplitude
// 0.5 at a learned cut, against what a sine of that amplitude can step at all.
TEST(SessionSound, LimitsBypassAndDeltaNeverStepTheOutput) {
  struct Case {
    const char* name;
    std::int32_t param;
    double before, after;
  };
  PluginHarness probe(kRate, kBlock);  // only to find where a cut was learned
  {
    std::vector<double> x = Material(5, 1.0, 5);
    probe.SetParam(kParamEffectAmount, 100.0);
    std::size_t i = 0;
    probe.LearnFrom([&] { return x[i++]; }, 4.0, kBlock);
  }
  // The deepest cut below 1000 Hz (which "Lower Limit" can reach) and above it.
  double lowHz = 0, highHz = 0, lowCut = 0, highCut = 0;
  for (const LearnedBand& band : probe.Snapshot().bands) {
    if (!band.enabled) continue;
    double& hz = band.frequency < 1000 ? lowHz : highHz;
    double& cut = band.frequency < 1000 ? lowCut : highCut;
    if (band.learnedGain < cut) cut = band.learnedGain, hz = band.frequency;
  }
  ASSERT_LT(lowCut, -6.0);
  ASSERT_LT(highCut, -6.0);
  const IByteChunk learned = SavedState(probe);

  const Case cases[] = {
      {"lower limit moved past the cut", kParamLowerLimit, 20.0, 1000.0},
      {"lower limit moved back", kParamLowerLimit, 1000.0, 20.0},
      {"upper limit moved below the cut", kParamUpperLimit, 20000.0, 1000.0},
      {"upper limit moved back", kParamUpperLimit, 1000.0, 20000.0},
      {"Bypass on", kParamBypass, 0.0, 1.0},
      {"Bypass off", kParamBypass, 1.0, 0.0},
      {"Delta on", kParamDelta, 0.0, 1.0},
      {"Delta off", kParamDelta, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double w = 2 * kPi * (c.param == kParamLowerLimit ? lowHz : highHz) / kRate;
    const double largestNaturalStep = 0.5 * 2 * std::sin(w / 2);
    PluginHarness h(kRate, kBlock);
    h.plugin->ReadStateChunk(learned, 0);
    h.SetParam(c.param, c.before);
    std::int64_t n = 0;
    auto sine = [&] { return 0.5 * std::sin(w * static_cast<double>(n++)); };
    for (int b = 0; b < 200; ++b) h.ProcessFrom(sine, kBlock);
    double last = h.out[0][kBlock - 1];
    h.SetParam(c.param, c.after);
    double largest = 0;
    for (int b = 0; b < 20; ++b) {
      h.ProcessFrom(sine, kBlock);
      for (int i = 0; i < kBlock; ++i) {
        largest = std::max(largest, std::abs(h.out[0][static_cast<std::size_t>(i)] - last));
        last = h.out[0][static_cast<std::size_t>(i)];
      }
    }
    EXPECT_LT(largest, 1.05 * largestNaturalStep);

    if (c.param == kParamBypass && c.after == 1.0) {
      // Once the crossfade has ended, "Bypass" passes the input bit for bit.
      for (int i = 0; i < kBlock; ++i) h.in[0][static_cast<std::size_t>(i)] = h.in[1][static_cast<std::size_t>(i)] = sine();
      const std::vector<double> dry = h.in[0];
      h.Process(kBlock);
      EXPECT_EQ(0, std::memcmp(h.out[0].data(), dry.data(), kBlock * sizeof(double)));
    }
  }
}

// "Bypass" against the ideal 5 ms crossfade, for a sine under an 18 dB cut switched at a block
// boundary, with blocks shorter and longer than the fade. Going on, the output is the twin's
// filtered output mixed toward the input by (i + 1) / 240 at frame i of the fade, and the input
// bit for bit from the end of the fade on. Going off, the bands start from clean state, so the
// output is that of an instance that starts filtering at that moment, mixed back from the input
// in the same steps.
TEST(SessionSound, BypassFollowsTheIdealCrossfade) {
  const std::string text = test::OneCutStateText(738.0, 8.0, -18.0);
  IByteChunk state;
  state.Put(static_cast<std::int32_t>(text.size()));
  state.PutBytes(text.data(), static_cast<std::int32_t>(text.size()));
  constexpr std::size_t kFade = 240;  // 5 ms at 48 kHz
  const double w = 2 * kPi * 738.0 / kRate;
  auto sine = [w](std::size_t n) { return 0.5 * std::sin(w * static_cast<double>(n)); };

  for (const int block : {64, 100, 256, 1000}) {
    SCOPED_TRACE(block);
    const auto frames = static_cast<std::size_t>(block);
    // Switched on at `on`, off at `off` (both at block boundaries); the twin is never switched
    // and the fresh instance starts at `off`.
    const std::size_t on = 40 * frames, off = 80 * frames, end = 120 * frames;
    PluginHarness switched(kRate, block), twin(kRate, block), fresh(kRate, block);
    for (auto* h : {&switched, &twin, &fresh}) ASSERT_GT(h->plugin->ReadStateChunk(state, 0), 0);
    std::vector<double> heard, unswitched, restarted;
    auto play = [&](PluginHarness& h, std::size_t from, std::vector<double>& into) {
      std::size_t n = from;
      h.ProcessFrom([&] { return sine(n++); }, block);
      into.insert(into.end(), h.out[0].begin(), h.out[0].begin() + block);
    };
    for (std::size_t at = 0; at < end; at += frames) {
      if (at == on) switched.SetParam(kParamBypass, 1.0);
      if (at == off) switched.SetParam(kParamBypass, 0.0);
      play(switched, at, heard);
      play(twin, at, unswitched);
      if (at >= off) play(fresh, at, restarted);
    }

    for (std::size_t i = 0; i < off - on; ++i) {
      const std::size_t at = on + i;
      if (i >= kFade) {
        ASSERT_EQ(heard[at], sine(at)) << "frame " << i << " after switching on";
      } else {
        const double mix = static_cast<double>(i + 1) / kFade;
        ASSERT_NEAR(heard[at], unswitched[at] + mix * (sine(at) - unswitched[at]), 1e-12)
            << "frame " << i << " after switching on";
      }
    }
    for (std::size_t i = 0; i < end - off; ++i) {
      const double wet = restarted[i];
      const double mix = i + 1 >= kFade ? 0.0 : 1.0 - static_cast<double>(i + 1) / kFade;
      ASSERT_NEAR(heard[off + i], wet + mix * (sine(off + i) - wet), 1e-12) << "frame " << i << " after switching off";
    }
  }
}

// A state restored while a loud tone rings in the bands: every band that runs after the restore
// starts from clean state, so the output equals, from the first frame, that of a new instance that
// restores the same state and hears the same audio.
TEST(SessionSound, RestoredCutsStartFromCleanState) {
  enum class Restore { kCutMoved, kLearnedAfterLearningResumed, kLearningResumedThenCompleted };
  auto chunkOf = [](const std::string& text) {
    IByteChunk chunk;
    chunk.Put(static_cast<std::int32_t>(text.size()));
    chunk.PutBytes(text.data(), static_cast<std::int32_t>(text.size()));
    return chunk;
  };
  const std::string before = test::OneCutStateText(738.0, 8.0, -18.0);
  std::string relearn = before;
  relearn.replace(relearn.find("\"filtersSetup\":true"), 19, "\"filtersSetup\":false");
  const double loud = 2 * kPi * 738.0 / kRate, quiet = 2 * kPi * 760.0 / kRate;
  for (const Restore restore :
       {Restore::kCutMoved, Restore::kLearnedAfterLearningResumed, Restore::kLearningResumedThenCompleted}) {
    SCOPED_TRACE(static_cast<int>(restore));
    PluginHarness h(kRate, kBlock);
    ASSERT_GT(h.plugin->ReadStateChunk(chunkOf(before), 0), 0);
    std::int64_t n = 0;
    for (int b = 0; b < 100; ++b)
      h.ProcessFrom([&] { return 0.5 * std::sin(loud * static_cast<double>(n++)); }, kBlock);
    auto quietly = [&](PluginHarness& into, std::int64_t& at) {
      into.ProcessFrom([&] { return 0.05 * std::sin(quiet * static_cast<double>(at++)); }, kBlock);
    };

    // What the bands run on from here: a cut moved to 760 Hz, or the same cut again.
    IByteChunk after = chunkOf(restore == Restore::kCutMoved ? test::OneCutStateText(760.0, 8.0, -18.0) : before);
    if (restore == Restore::kCutMoved) {
      ASSERT_GT(h.plugin->ReadStateChunk(after, 0), 0);
    } else {
      // Learning resumes on a state without cuts and hears quieter audio for a while.
      ASSERT_GT(h.plugin->ReadStateChunk(chunkOf(relearn), 0), 0);
      h.SetParam(kParamLearnMode, kLearnModeFromPlayToStop);
      h.plugin->SetTransportPlaying(true);
      for (int b = 0; b < 40; ++b) quietly(h, n);
      if (restore == Restore::kLearnedAfterLearningResumed) {
        ASSERT_GT(h.plugin->ReadStateChunk(after, 0), 0);
      } else {
        // Learning completes, and filtering starts, in the stop's kStopBlocks-th block.
        h.plugin->SetTransportPlaying(false);
        for (std::size_t b = 1; b < kStopBlocks; ++b) quietly(h, n);
      }
    }
    const std::int64_t start = n;
    std::vector<double> heard;
    for (int b = 0; b < 4; ++b) {
      quietly(h, n);
      heard.insert(heard.end(), h.out[0].begin(), h.out[0].begin() + kBlock);
    }
    if (restore == Restore::kLearningResumedThenCompleted) {
      ASSERT_TRUE(h.Snapshot().filtersSetup);
      after = SavedState(h);  // the cuts learned anew, as they have stood since they started
    }
    PluginHarness fresh(kRate, kBlock);
    ASSERT_GT(fresh.plugin->ReadStateChunk(after, 0), 0);
    std::int64_t m = start;
    for (std::size_t b = 0; b < 4; ++b) {
      quietly(fresh, m);
      for (std::size_t i = 0; i < kBlock; ++i)
        ASSERT_NEAR(heard[b * kBlock + i], fresh.out[0][i], 1e-12) << "block " << b << " frame " << i;
    }
  }
}

// Learning on speech over a resonant room: the peak list grows, shrinks and reorders from one
// analysis to the next, and no frequency may collect more than the deepest learned cut.
TEST(SessionSound, LearnedCutsNeverStackOnOneFrequency) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    test::SpeechOverResonances source(kRate, {900.0, 1250.0, 2900.0, 4700.0, 7100.0}, seed);
    PluginHarness h(kRate, kBlock);
    h.SetParam(kParamEffectAmount, 100.0);
    h.LearnFrom([&] { return source.Next(); }, 10.0, kBlock);
    ASSERT_TRUE(h.Snapshot().filtersSetup);
    std::map<std::int32_t, double> cutAt;
    int enabled = 0;
    for (const LearnedBand& band : h.Snapshot().bands) {
      if (!band.enabled) continue;
      ++enabled;
      cutAt[band.frequency] += band.learnedGain;
    }
    EXPECT_GT(enabled, 0);
    for (const auto& [hz, cut] : cutAt) EXPECT_GE(cut, kMaxLearnedCutDb - 1e-9) << hz << " Hz";
    EXPECT_EQ(cutAt.size(), static_cast<std::size_t>(enabled)) << "two bands on one frequency";
  }
}

}  // namespace
}  // namespace vardel
