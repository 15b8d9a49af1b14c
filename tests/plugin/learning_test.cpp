// Learning on known material: noise through narrow resonances at known frequencies must end with
// a band on each resonance, cut no deeper than 18 dB times "Effect amount".

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "plugin_harness.h"
#include "resonant_noise.h"

namespace vardel {
namespace {

using test::PluginHarness;
using test::ResonantNoise;

constexpr unsigned kSeed = 424242;

// Whole hertz of a bin, as the band set-up computes it.
double BinWidthHz(double rate) { return rate / kAnalysisFftSize; }

struct LearningCase {
  double rate;
  std::vector<double> resonances;
};

void ExpectBandOnEveryResonance(const LearnedStateSnapshot& s, const LearningCase& c) {
  for (double hz : c.resonances) {
    bool found = false;
    for (const LearnedBand& b : s.bands) {
      if (b.enabled && std::fabs(b.frequency - hz) <= BinWidthHz(c.rate) + 1.0) found = true;
    }
    EXPECT_TRUE(found) << "no band within one bin of " << hz << " Hz at " << c.rate << " Hz";
  }
}

void ExpectCutsScaledTo(const LearnedStateSnapshot& s, double amount) {
  double deepestLearned = 0.0, deepestGain = 0.0;
  for (const LearnedBand& b : s.bands) {
    if (!b.enabled) continue;
    EXPECT_LT(b.learnedGain, 0.0);
    EXPECT_GE(b.learnedGain, kMaxLearnedCutDb - 1e-9);
    EXPECT_NEAR(b.gainDb, b.learnedGain * amount, 1e-9);
    deepestLearned = std::min(deepestLearned, b.learnedGain);
    deepestGain = std::min(deepestGain, b.gainDb);
  }
  // Strong resonances stand far more than 18 dB above the reference: the deepest is scaled to it.
  EXPECT_NEAR(deepestLearned, kMaxLearnedCutDb, 1e-9);
  EXPECT_NEAR(deepestGain, kMaxLearnedCutDb * amount, 1e-9);
}

const std::vector<LearningCase> kCases = {
    {44100.0, {1281.0, 3391.0, 7762.0}},
    {48000.0, {987.0, 2650.0, 6123.0}},
};

TEST(Learning, AutoLearnsEveryResonanceAfterTheCountedBlocks) {
  std::printf("seed %u\n", kSeed);
  for (const LearningCase& c : kCases) {
    SCOPED_TRACE(c.rate);
    PluginHarness h(c.rate, 512);
    ResonantNoise source(c.rate, c.resonances, kSeed);
    const std::int32_t countdown = h.Snapshot().learnCountdown;
    EXPECT_EQ(countdown, static_cast<std::int32_t>(c.rate) * 10 / 512);

    // The countdown runs in blocks whose peak count equals the previous one; completion comes in
    // the block that takes it from 1, after exactly `countdown` such blocks.
    int counted = 0, blocks = 0;
    std::int32_t before = countdown;
    while (!h.Snapshot().learningComplete && blocks < 20 * countdown) {
      h.ProcessFrom([&] { return source.Next(); }, 512);
      ++blocks;
      const LearnedStateSnapshot s = h.Snapshot();
      if (s.learnCountdown == before - 1) ++counted;
      before = s.learnCountdown;
    }
    ASSERT_TRUE(h.Snapshot().learningComplete) << "after " << blocks << " blocks";
    EXPECT_EQ(counted, countdown);
    EXPECT_GE(blocks, countdown);

    const LearnedStateSnapshot s = h.Snapshot();
    EXPECT_TRUE(s.filtersSetup);  // Completing and Applied in the same block
    ExpectBandOnEveryResonance(s, c);
    ExpectCutsScaledTo(s, 0.5);   // "Effect amount" at its default of 50 %
  }
}

TEST(Learning, FromPlayToStopEndsWhenTheTransportStops) {
  for (const LearningCase& c : kCases) {
    SCOPED_TRACE(c.rate);
    PluginHarness h(c.rate, 256);
    h.SetParam(kParamLearnMode, kLearnModeFromPlayToStop);
    h.SetParam(kParamEffectAmount, 100.0);
    ResonantNoise source(c.rate, c.resonances, kSeed);
    h.plugin->SetTransportPlaying(true);
    // Far longer than "Auto" would need: playing never ends learning in this mode.
    for (int b = 0; b < static_cast<int>(c.rate) * 12 / 256; ++b) h.ProcessFrom([&] { return source.Next(); }, 256);
    EXPECT_FALSE(h.Snapshot().learningComplete);

    // The stop counts once it has lasted (a locate reports a few blocks as stopped). What the
    // input brings meanwhile (here a live input with a tone elsewhere) is no part of the pass.
    h.plugin->SetTransportPlaying(false);
    const double elsewhere = c.resonances[0] * 1.37;
    double phase = 0.0;
    auto live = [&] {
      phase += 2 * 3.14159265358979323846 * elsewhere / c.rate;
      return source.Next() + 0.1 * std::sin(phase);
    };
    int stopped = 0;
    for (; !h.Snapshot().learningComplete && stopped < c.rate; stopped += 256) h.ProcessFrom(live, 256);
    EXPECT_GE(stopped, kStopSettleSeconds * c.rate);
    EXPECT_LT(stopped, kStopSettleSeconds * c.rate + 256);
    const LearnedStateSnapshot s = h.Snapshot();
    EXPECT_TRUE(s.learningComplete);
    EXPECT_TRUE(s.filtersSetup);
    ExpectBandOnEveryResonance(s, c);
    ExpectCutsScaledTo(s, 1.0);
    for (const LearnedBand& b : s.bands)
      EXPECT_FALSE(b.enabled && std::fabs(b.frequency - elsewhere) <= 2 * BinWidthHz(c.rate)) << b.frequency;
  }
}

TEST(Learning, RestartStartsAgainFromEmptyAnalysis) {
  const LearningCase& c = kCases[0];
  PluginHarness h(c.rate, 512);
  ResonantNoise source(c.rate, c.resonances, kSeed);
  h.LearnFrom([&] { return source.Next(); }, 6.0, 512);
  const LearnedStateSnapshot learned = h.Snapshot();
  ASSERT_TRUE(learned.filtersSetup);

  h.plugin->RestartLearning();
  const LearnedStateSnapshot s = h.Snapshot();
  EXPECT_FALSE(s.filtersSetup);
  EXPECT_FALSE(s.learningComplete);
  EXPECT_EQ(s.learnCountdown, 861);
  for (std::size_t i = 0; i < kBandCount; ++i) {
    EXPECT_FALSE(s.bands[i].enabled);
    EXPECT_EQ(s.bands[i].learnedGain, learned.bands[i].learnedGain);  // kept until learning sets it
  }
  for (int bin = 0; bin < kAnalysisBinCount; ++bin) {
    ASSERT_EQ(h.plugin->PublishedInputSpectrum().Load(bin), 0.0);
    ASSERT_EQ(h.plugin->PublishedOutputSpectrum().Load(bin), 0.0);
  }

  // While learning again nothing is filtered; the same material learns the same resonances.
  h.plugin->SetTransportPlaying(true);
  h.SetParam(kParamLearnMode, kLearnModeFromPlayToStop);
  for (int b = 0; b < 300; ++b) {
    std::vector<double> dry(512);
    for (double& x : dry) x = source.Next();
    for (int ch = 0; ch < 2; ++ch) std::copy(dry.begin(), dry.end(), h.in[ch].begin());
    h.Process(512);
    ASSERT_TRUE(std::equal(dry.begin(), dry.end(), h.out[0].begin())) << "block " << b;
  }
  h.Stop(512);
  EXPECT_TRUE(h.Snapshot().filtersSetup);
  ExpectBandOnEveryResonance(h.Snapshot(), c);
}

TEST(Learning, SilenceInAutoFindsNothingAndNeverEnds) {
  PluginHarness h(44100.0, 512);
  for (int b = 0; b < 2000; ++b) h.ProcessFrom([] { return 0.0; }, 512);
  const LearnedStateSnapshot s = h.Snapshot();
  EXPECT_FALSE(s.learningComplete);
  EXPECT_EQ(s.learnCountdown, 861);
  for (const LearnedBand& b : s.bands) EXPECT_FALSE(b.enabled);
}

}  // namespace
}  // namespace vardel
