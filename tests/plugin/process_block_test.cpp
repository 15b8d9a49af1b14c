// Block processing as a host drives it: hop counting, resets, limits, "Delta", "Bypass", channel
// layouts, awkward block sizes and hostile samples.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "one_cut_state.h"
#include "platform/framework/denormal_flush.h"
#include "plugin/cut_curve_evaluator.h"
#include "plugin_harness.h"
#include "resonant_noise.h"
#include "vardel_orvanthe_test_access.h"

namespace vardel {
namespace {

using test::PluginHarness;
using test::ResonantNoise;

constexpr unsigned kSeed = 777;
const std::vector<double> kResonances = {678.0, 2336.0, 5502.0};
constexpr double kPi = 3.14159265358979323846;

// A plug-in that has learned kResonances at 44.1 kHz and filters with them.
struct LearnedPlugin {
  PluginHarness h{44100.0, 256};
  ResonantNoise source{44100.0, kResonances, kSeed};
  LearnedPlugin() {
    h.SetParam(kParamEffectAmount, 100.0);
    h.LearnFrom([this] { return source.Next(); }, 3.0, 256);
  }
  // The learned band nearest to hz.
  LearnedBand BandNear(double hz) const {
    LearnedBand best;
    for (const LearnedBand& b : h.Snapshot().bands) {
      if (b.enabled && std::fabs(b.frequency - hz) < std::fabs(best.frequency - hz)) best = b;
    }
    return best;
  }
};

double InputSpectrumSum(const VardelOrvanthe& p) {
  double sum = 0.0;
  for (int bin = 0; bin < kAnalysisBinCount; ++bin) sum += p.PublishedInputSpectrum().Load(bin);
  return sum;
}

TEST(ProcessBlock, AnalysesWhenTheHopCounterReaches256) {
  // The counter adds each block's frames plus one and restarts at 1 after an analysis. A block
  // without frames carries no audio and counts nothing.
  struct Case { int frames; std::vector<bool> analysed; bool withEmptyBlocks; };
  const std::array<Case, 4> cases = {{
      {256, {true, true, true, true, true, true}, false},
      {128, {false, true, false, true, false, true}, false},
      {85, {false, false, true, false, false, true}, false},
      {85, {false, false, true, false, false, true}, true},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    PluginHarness h(48000.0, 256);
    ResonantNoise source(48000.0, kResonances, kSeed);
    for (bool expected : c.analysed) {
      const double before = InputSpectrumSum(*h.plugin);
      if (c.withEmptyBlocks) h.Process(0);
      h.ProcessFrom([&] { return source.Next(); }, c.frames);
      EXPECT_EQ(InputSpectrumSum(*h.plugin) != before, expected);
    }
  }
}

TEST(ProcessBlock, ResetProcessingRestartsTheCountdownOnlyForANewRateOrBlockSize) {
  struct Case { double rate; std::int32_t block; std::int32_t countdown; bool restarted; };
  const std::array<Case, 5> cases = {{
      {44100.0, 512, 0, false},        // unchanged: nothing happens
      {44100.0, 256, 1722, true},      // block size changed in the middle of learning
      {48000.0, 512, 937, true},       // rate changed
      {44100.7, 512, 861, true},       // a fractional rate is stored truncated...
      {44100.0, 0, 0, false},          // no block size: the countdown is left, nothing divides by 0
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    SCOPED_TRACE(c.block);
    PluginHarness h(44100.0, 512);
    EXPECT_EQ(h.Snapshot().learnCountdown, 861);
    ResonantNoise source(44100.0, kResonances, kSeed);
    for (int b = 0; b < 300; ++b) h.ProcessFrom([&] { return source.Next(); }, 512);
    const LearnedStateSnapshot before = h.Snapshot();
    ASSERT_LT(before.learnCountdown, 861);  // the countdown has been running
    ASSERT_TRUE(before.bands[0].enabled);

    h.plugin->SetSampleRate(c.rate);
    h.plugin->SetBlockSize(c.block);
    h.plugin->ResetProcessing();
    const LearnedStateSnapshot after = h.Snapshot();
    EXPECT_EQ(after.learnCountdown, c.restarted ? c.countdown : before.learnCountdown);
    EXPECT_EQ(after.sampleRate, static_cast<std::int32_t>(c.rate));
    // What was learned so far stays.
    for (std::size_t i = 0; i < kBandCount; ++i) {
      EXPECT_EQ(after.bands[i].enabled, before.bands[i].enabled);
      EXPECT_EQ(after.bands[i].frequency, before.bands[i].frequency);
      EXPECT_EQ(after.bands[i].learnedGain, before.bands[i].learnedGain);
    }
  }
}

// A switch moved while the host is not processing: the first block after the next processing
// reset takes it as it stands, from its first frame, as an instance that never saw it otherwise
// does, instead of fading from where it stood before.
TEST(ProcessBlock, SwitchesStandAsSetInTheFirstBlockAfterAReset) {
  struct Case {
    const char* name;
    std::int32_t param;
    double before, after;
  };
  const Case cases[] = {
      {"Bypass turned on", kParamBypass, 0.0, 1.0},
      {"Bypass turned off", kParamBypass, 1.0, 0.0},
      {"Delta turned on", kParamDelta, 0.0, 1.0},
      {"Delta turned off", kParamDelta, 1.0, 0.0},
  };
  const std::string text = test::OneCutStateText(738.0, 8.0, -18.0);
  IByteChunk state;
  state.Put(static_cast<std::int32_t>(text.size()));
  state.PutBytes(text.data(), static_cast<std::int32_t>(text.size()));
  const double w = 2 * kPi * 738.0 / 48000.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PluginHarness moved(48000.0, 256), steady(48000.0, 256);
    ASSERT_GT(moved.plugin->ReadStateChunk(state, 0), 0);
    ASSERT_GT(steady.plugin->ReadStateChunk(state, 0), 0);
    std::int64_t n = 0;
    moved.SetParam(c.param, c.before);
    for (int b = 0; b < 20; ++b) moved.ProcessFrom([&] { return 0.5 * std::sin(w * static_cast<double>(n++)); }, 256);
    moved.SetParam(c.param, c.after);
    steady.SetParam(c.param, c.after);
    for (PluginHarness* h : {&moved, &steady}) {
      h->plugin->SetBlockSize(512);
      h->plugin->ResetProcessing();
      std::int64_t at = n;
      h->ProcessFrom([&] { return 0.5 * std::sin(w * static_cast<double>(at++)); }, 512);
    }
    for (std::size_t i = 0; i < 512; ++i) ASSERT_NEAR(moved.out[0][i], steady.out[0][i], 1e-12) << "frame " << i;
  }
}

TEST(ProcessBlock, FractionalRateCountsAsAChangeAtEveryReset) {
  PluginHarness h(44100.5, 512);
  ResonantNoise source(44100.0, kResonances, kSeed);
  for (int b = 0; b < 300; ++b) h.ProcessFrom([&] { return source.Next(); }, 512);
  ASSERT_LT(h.Snapshot().learnCountdown, 861);
  h.plugin->ResetProcessing();
  EXPECT_EQ(h.Snapshot().learnCountdown, 861);
  EXPECT_EQ(h.Snapshot().sampleRate, 44100);
}

TEST(ProcessBlock, BandsFilterOnlyStrictlyInsideTheLimits) {
  LearnedPlugin p;
  const LearnedBand low = p.BandNear(678.0);
  const LearnedBand mid = p.BandNear(2336.0);
  ASSERT_TRUE(low.enabled && mid.enabled);
  ASSERT_LT(low.frequency, 1000);

  // Each window holds the one band under test, so the audio passes untouched exactly when that
  // band does not filter.
  struct Case { double lower; double upper; bool filters; };
  const std::array<Case, 4> cases = {{
      {double(low.frequency), 1000.0, false},  // lower limit equal to the band: outside
      {double(low.frequency) - 0.1, 1000.0, true},
      {1000.0, double(mid.frequency), false},  // upper limit equal to the band: outside
      {1000.0, double(mid.frequency) + 0.1, true},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lower);
    SCOPED_TRACE(c.upper);
    p.h.SetParam(kParamLowerLimit, c.lower);
    p.h.SetParam(kParamUpperLimit, c.upper);
    int inside = 0;
    for (const LearnedBand& b : p.h.Snapshot().bands) {
      if (b.enabled && c.lower <= b.frequency && b.frequency <= c.upper) ++inside;
    }
    ASSERT_EQ(inside, 1);
    // A band that crosses a limit glides over 30 ms rather than switching at once.
    for (int b = 0; b < 8; ++b) p.h.ProcessFrom([&] { return p.source.Next(); }, 256);
    std::vector<double> dry(256);
    for (double& x : dry) x = p.source.Next();
    for (int ch = 0; ch < 2; ++ch) std::copy(dry.begin(), dry.end(), p.h.in[ch].begin());
    p.h.Process(256);
    EXPECT_EQ(!std::equal(dry.begin(), dry.end(), p.h.out[0].begin()), c.filters);
  }
}

TEST(ProcessBlock, EffectAmountScalesEveryLearnedCut) {
  LearnedPlugin p;
  for (double amount : {0.0, 50.0, 100.0}) {
    SCOPED_TRACE(amount);
    p.h.SetParam(kParamEffectAmount, amount);
    double deepest = 0.0;
    for (const LearnedBand& b : p.h.Snapshot().bands) {
      if (!b.enabled) continue;
      EXPECT_DOUBLE_EQ(b.gainDb, b.learnedGain * amount / 100.0);
      deepest = std::min(deepest, b.gainDb);
    }
    EXPECT_NEAR(deepest, kMaxLearnedCutDb * amount / 100.0, 1e-12);
  }
}

TEST(ProcessBlock, FilteredAudioFollowsTheCutCurve) {
  // The bands act in series: a sine comes out at the level of the curve the editor draws from a
  // snapshot. Measured where the learned cuts are deepest, and between cuts; also after the host
  // moved the session to another rate, which rebuilds the bands with the same settings in hertz.
  for (double rate : {44100.0, 48000.0}) {
    SCOPED_TRACE(rate);
    LearnedPlugin p;
    if (rate != 44100.0) {
      p.h.plugin->SetSampleRate(rate);
      p.h.plugin->ResetProcessing();
    }
    const LearnedStateSnapshot snapshot = p.h.Snapshot();
    ASSERT_EQ(snapshot.sampleRate, static_cast<std::int32_t>(rate));
    CutCurveEvaluator curve;
    std::vector<double> grid;
    for (double hz = 400.0; hz < 8000.0; hz += 1.0) grid.push_back(hz);
    std::vector<double> magnitude(grid.size());
    curve.Evaluate(snapshot, grid.data(), static_cast<int>(grid.size()), magnitude.data());
    const auto deepest = std::min_element(magnitude.begin(), magnitude.end());
    ASSERT_LT(*deepest, 0.5);  // a cut of more than 6 dB somewhere

    for (double hz : {grid[static_cast<std::size_t>(deepest - magnitude.begin())], 1500.0, 4000.0}) {
      SCOPED_TRACE(hz);
      double expected = 1.0;
      curve.Evaluate(snapshot, &hz, 1, &expected);
      double phase = 0.0, inPower = 0.0, outPower = 0.0;
      const double step = 2 * kPi * hz / rate;
      for (int b = 0; b < 120; ++b) {
        p.h.ProcessFrom([&] { phase += step; return std::sin(phase); }, 256);
        if (b < 60) continue;  // let the filters ring in
        for (int i = 0; i < 256; ++i) outPower += std::pow(p.h.out[0][static_cast<std::size_t>(i)], 2);
        inPower += 256 * 0.5;
      }
      EXPECT_NEAR(10 * std::log10(outPower / inPower), 20 * std::log10(expected), 0.25);
    }
  }
}

TEST(ProcessBlock, DeltaIsSilentWhileLearningAndTheRemovedPartAfterwards) {
  PluginHarness learning(44100.0, 256);
  learning.SetParam(kParamDelta, 1.0);
  ResonantNoise source(44100.0, kResonances, kSeed);
  for (int b = 0; b < 200; ++b) {
    learning.ProcessFrom([&] { return source.Next(); }, 256);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(learning.out[0][static_cast<std::size_t>(i)], 0.0);
  }

  // Two instances that learned the same: one plain, one with "Delta", which fades in over 5 ms
  // (220.5 samples) and is then exactly the filtered signal minus the dry one.
  LearnedPlugin plain, delta;
  delta.h.SetParam(kParamDelta, 1.0);
  for (int b = 0; b < 20; ++b) {
    const double faded = b == 0 ? 0.005 * 44100 : 1.0;
    std::vector<double> dry(256);
    for (double& x : dry) x = plain.source.Next();
    for (int c = 0; c < 2; ++c) {
      std::copy(dry.begin(), dry.end(), plain.h.in[c].begin());
      std::copy(dry.begin(), dry.end(), delta.h.in[c].begin());
    }
    plain.h.Process(256);
    delta.h.Process(256);
    for (int i = 0; i < 256; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const double mix = std::min(1.0, (i + 1.0) / faded);
      ASSERT_NEAR(delta.h.out[0][k], plain.h.out[0][k] - mix * dry[k], 1e-12) << b << ":" << i;
    }
  }
}

TEST(ProcessBlock, BypassPassesTheInputWhileTransportAndHistoryGoOn) {
  PluginHarness h(44100.0, 256);
  h.SetParam(kParamLearnMode, kLearnModeFromPlayToStop);
  h.SetParam(kParamBypass, 1.0);
  h.plugin->SetTransportPlaying(true);
  // A sine on bin 300 during "Bypass", with a NaN that "Bypass" passes on as it is.
  const double step = 2 * kPi * 300 / kAnalysisFftSize;
  int n = 0;
  for (int b = 0; b < 40; ++b) {
    for (int i = 0; i < 256; ++i, ++n) h.in[0][static_cast<std::size_t>(i)] = h.in[1][static_cast<std::size_t>(i)] = 0.5 * std::sin(step * n);
    if (b == 3) h.in[1][17] = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> in0 = h.in[0], in1 = h.in[1];
    h.Process(256);
    ASSERT_EQ(0, std::memcmp(h.out[0].data(), in0.data(), 256 * sizeof(double)));
    ASSERT_EQ(0, std::memcmp(h.out[1].data(), in1.data(), 256 * sizeof(double)));
  }
  EXPECT_EQ(InputSpectrumSum(*h.plugin), 0.0);  // no analysis while bypassed

  // A stop is seen while bypassed; a pass heard only through "Bypass" has analysed nothing, so it
  // leaves learning open.
  auto sine = [&] {
    for (int i = 0; i < 256; ++i, ++n)
      h.in[0][static_cast<std::size_t>(i)] = h.in[1][static_cast<std::size_t>(i)] = 0.5 * std::sin(step * n);
  };
  auto stop = [&] {
    h.plugin->SetTransportPlaying(false);
    for (int b = 0; b * 256 < kStopSettleSeconds * 44100.0; ++b) {
      sine();
      h.Process(256);
    }
  };
  stop();
  EXPECT_FALSE(h.Snapshot().learningComplete);

  h.SetParam(kParamBypass, 0.0);
  sine();
  h.Process(256);
  // The first analysis after "Bypass" sees the history gathered during it.
  EXPECT_NEAR(h.plugin->PublishedInputSpectrum().Load(300), 0.5, 5e-3);

  // A pass that was analysed, stopped while bypassed: learning completes, and the bands apply in
  // the first block without "Bypass".
  h.plugin->SetTransportPlaying(true);
  for (int b = 0; b < 10; ++b) {
    sine();
    h.Process(256);
  }
  h.SetParam(kParamBypass, 1.0);
  stop();
  EXPECT_TRUE(h.Snapshot().learningComplete);
  EXPECT_FALSE(h.Snapshot().filtersSetup);
  h.SetParam(kParamBypass, 0.0);
  sine();
  h.Process(256);
  EXPECT_TRUE(h.Snapshot().filtersSetup);
}

TEST(ProcessBlock, MonoInputUsesOneChannel) {
  PluginHarness h(44100.0, 256, 1);
  ResonantNoise source(44100.0, kResonances, kSeed);
  h.SetParam(kParamEffectAmount, 100.0);
  h.LearnFrom([&] { return source.Next(); }, 3.0, 256);
  ASSERT_TRUE(h.Snapshot().filtersSetup);
  for (int b = 0; b < 10; ++b) {
    std::fill(h.out[1].begin(), h.out[1].end(), 12345.0);
    std::vector<double> dry(256);
    for (double& x : dry) x = source.Next();
    std::copy(dry.begin(), dry.end(), h.in[0].begin());
    std::fill(h.in[1].begin(), h.in[1].end(), 99.0);  // an unconnected channel carries garbage
    h.Process(256);
    EXPECT_TRUE(std::all_of(h.out[1].begin(), h.out[1].begin() + 256, [](double x) { return x == 12345.0; }));
    EXPECT_FALSE(std::equal(dry.begin(), dry.end(), h.out[0].begin()));  // the learned cuts act
  }
  // The garbage of the unconnected channel never reached the analysis.
  EXPECT_LT(h.plugin->PublishedInputSpectrum().Load(0), 1.0);
  const VardelOrvantheTestAccess access(*h.plugin);
  for (std::size_t i = 0; i < kBandCount; ++i) EXPECT_EQ(access.band(i).GetBandChannelCount(), 1);
}

TEST(ProcessBlock, BlocksBeforeAnyProcessingSetUpPassThrough) {
  // No host announced a block size: there is no dry buffer to work with yet.
  test::SettingsSandbox sandbox;
  VardelOrvanthe plugin{InstanceInfo{}};
  plugin.SetChannelConnections(2, 2);
  std::vector<double> in0(300, 0.25), in1(300, -0.5), out0(300), out1(300);
  double* inputs[2] = {in0.data(), in1.data()};
  double* outputs[2] = {out0.data(), out1.data()};
  plugin.ProcessAudioBlock(inputs, outputs, 300);
  EXPECT_EQ(out0, in0);
  EXPECT_EQ(out1, in1);
}

TEST(ProcessBlock, NoConnectedInputLeavesOutputsAndStateAlone) {
  PluginHarness h(44100.0, 256, 0);
  std::fill(h.in[0].begin(), h.in[0].end(), 0.25);
  std::fill(h.out[0].begin(), h.out[0].end(), -7.0);
  for (int b = 0; b < 10; ++b) h.Process(256);
  EXPECT_TRUE(std::all_of(h.out[0].begin(), h.out[0].end(), [](double x) { return x == -7.0; }));
  EXPECT_EQ(h.Snapshot().learnCountdown, 861 * 2);
  EXPECT_EQ(InputSpectrumSum(*h.plugin), 0.0);
}

TEST(ProcessBlock, BlocksLargerThanAnnouncedAreFilteredAndDeltaCorrect) {
  // One 1000-frame block must give what the same audio in announced-size blocks gives.
  for (bool delta : {false, true}) {
    SCOPED_TRACE(delta);
    LearnedPlugin whole, sliced;
    whole.h.SetParam(kParamDelta, delta ? 1.0 : 0.0);
    sliced.h.SetParam(kParamDelta, delta ? 1.0 : 0.0);
    std::vector<double> dry(1000);
    for (double& x : dry) x = whole.source.Next();
    for (int c = 0; c < 2; ++c) std::copy(dry.begin(), dry.end(), whole.h.in[c].begin());
    whole.h.Process(1000);
    for (int offset = 0; offset < 1000; offset += 256) {
      const int n = std::min(256, 1000 - offset);
      for (int c = 0; c < 2; ++c) std::copy_n(dry.begin() + offset, n, sliced.h.in[c].begin());
      sliced.h.Process(n);
      for (int i = 0; i < n; ++i) {
        ASSERT_NEAR(whole.h.out[0][static_cast<std::size_t>(offset + i)], sliced.h.out[0][static_cast<std::size_t>(i)], 1e-12)
            << "frame " << offset + i;
      }
    }
  }
}

TEST(ProcessBlock, HostileSamplesDoNotPoisonTheInstance) {
  // One bad sample, then clean audio: the output is finite at once and equals what an instance
  // that got silence in its place produces; learning goes on as if nothing happened.
  const double kBad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()};
  for (double bad : kBad) {
    SCOPED_TRACE(bad);
    for (bool learned : {false, true}) {
      SCOPED_TRACE(learned);
      PluginHarness hostile(44100.0, 256), clean(44100.0, 256);
      ResonantNoise source(44100.0, kResonances, kSeed);
      if (learned) {
        hostile.SetParam(kParamEffectAmount, 100.0);
        clean.SetParam(kParamEffectAmount, 100.0);
        ResonantNoise twin(44100.0, kResonances, kSeed);
        hostile.LearnFrom([&] { return source.Next(); }, 3.0, 256);
        clean.LearnFrom([&] { return twin.Next(); }, 3.0, 256);
      }
      hostile.plugin->SetTransportPlaying(true);
      clean.plugin->SetTransportPlaying(true);
      for (int b = 0; b < 200; ++b) {
        std::vector<double> x(256);
        for (double& v : x) v = source.Next();
        for (int c = 0; c < 2; ++c) {
          std::copy(x.begin(), x.end(), hostile.in[c].begin());
          std::copy(x.begin(), x.end(), clean.in[c].begin());
        }
        if (b == 5) {
          hostile.in[0][100] = bad;
          clean.in[0][100] = 0.0;
        }
        hostile.Process(256);
        clean.Process(256);
        for (int i = 0; i < 256; ++i) {
          const auto k = static_cast<std::size_t>(i);
          ASSERT_TRUE(std::isfinite(hostile.out[0][k]) && std::isfinite(hostile.out[1][k])) << "block " << b;
          ASSERT_EQ(hostile.out[0][k], clean.out[0][k]);
        }
      }
      const LearnedStateSnapshot a = hostile.Snapshot(), b = clean.Snapshot();
      for (std::size_t i = 0; i < kBandCount; ++i) {
        EXPECT_EQ(a.bands[i].enabled, b.bands[i].enabled);
        EXPECT_EQ(a.bands[i].frequency, b.bands[i].frequency);
        EXPECT_EQ(a.bands[i].learnedGain, b.bands[i].learnedGain);
      }
    }
  }
}

TEST(ProcessBlock, OverflowingInputLeavesTheBandsUsable) {
  // Finite samples near the top of the double range overflow the filters' state; the instance
  // must be finite again within the next block of ordinary audio.
  LearnedPlugin p;
  std::fill_n(p.h.in[0].begin(), 256, 1.7e308);
  std::fill_n(p.h.in[1].begin(), 256, -1.7e308);
  p.h.Process(256);
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(std::isfinite(p.h.out[0][static_cast<std::size_t>(i)]));
  for (int b = 0; b < 3; ++b) {
    p.h.ProcessFrom([&] { return p.source.Next(); }, 256);
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(std::isfinite(p.h.out[0][static_cast<std::size_t>(i)]));
  }
}

// Every block runs with denormals flushed, whoever calls it (the AAX render sets no mode of its
// own), and hands the caller's mode back.
TEST(ProcessBlock, BlocksRunWithDenormalsFlushedAndRestoreTheCallersMode) {
  // The learned cuts in a new instance, whose bands start from silence: the smallest numbers there
  // are go through them.
  LearnedPlugin learned;
  IByteChunk state;
  learned.h.plugin->WriteStateChunk(state);
  PluginHarness h(44100.0, 256);
  h.plugin->ReadStateChunk(state, 0);
  for (int c = 0; c < 2; ++c) std::fill_n(h.in[c].begin(), 256, 1e-310);
  h.Process(256);
  for (int i = 0; i < 256; ++i) ASSERT_NE(std::fpclassify(h.out[0][static_cast<std::size_t>(i)]), FP_SUBNORMAL) << i;
  volatile double tiny = 1e-310;
  volatile double half = 0.5;
  EXPECT_GT(tiny * half, 0.0);
}

// A new learning starts from what it hears from then on: the first analysis after the restart
// sees none of the audio from before it, on the input or the output side.
TEST(ProcessBlock, RestartForgetsTheAudioHeardBefore) {
  LearnedPlugin p;
  for (int b = 0; b < 40; ++b) p.h.ProcessFrom([&] { return p.source.Next(); }, 256);  // stopped, with live input
  ASSERT_GT(InputSpectrumSum(*p.h.plugin), 0.0);
  p.h.plugin->RestartLearning();
  for (int b = 0; b < 2; ++b) {  // one analysis of silence
    for (int c = 0; c < 2; ++c) std::fill_n(p.h.in[c].begin(), 256, 0.0);
    p.h.Process(256);
  }
  EXPECT_EQ(InputSpectrumSum(*p.h.plugin), 0.0);
  double output = 0.0;
  for (int bin = 0; bin < kAnalysisBinCount; ++bin) output += p.h.plugin->PublishedOutputSpectrum().Load(bin);
  EXPECT_EQ(output, 0.0);
  for (const LearnedBand& band : p.h.Snapshot().bands) EXPECT_FALSE(band.enabled);
}

TEST(ProcessBlock, DenormalsAreFlushedInsideTheGuardOnly) {
  volatile double tiny = 1e-310;
  volatile double half = 0.5;
  {
    ScopedDenormalFlush flush;
    EXPECT_EQ(tiny * half, 0.0);
  }
  EXPECT_GT(tiny * half, 0.0);
}

}  // namespace
}  // namespace vardel
