/*
 * Tests SmoothedFilterDesign through TapDesign, a design whose coefficients are its raw
 * parameters, so filtered impulses and constant inputs show which coefficients are in use at each
 * sample. Filtered runs a buffer through process in the given block sizes and then the rest,
 * working in place. The tests cover the parameter descriptions and the linear glide from current
 * to target parameters over the transition length. They also cover index 1 changing at once, idle
 * and zero transitions, signal state across changes, and how Biquad normalises its coefficients.
 */
#include "platform/filters/smoothed_filter_design.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/filters/direct_form_ii.h"

namespace {

using namespace Dsp;

// An FIR whose taps are its parameters, so the output shows the coefficients in use:
// y[n] = p2 x[n] + p1 x[n-1] + p3 x[n-2].
struct TapDesign {
  static constexpr const char* kName = "Taps";
  static constexpr Kind kKind = kindOther;
  // Setting this to true gives the frequency parameter the long name "Center Frequency" instead of
  // the table's "Cutoff Frequency".
  static constexpr bool kCentreFrequency = true;
  // The order of this array fixes the Params indices: rate at 0, frequency at 1, gain at 2 and Q
  // at 3.
  static constexpr std::array<ParamID, 4> kParamIds{idSampleRate, idFrequency, idGain, idQ};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept {
    // Feedback coefficients 1, 0, 0 remove the recursion, so only the three taps act.
    out.stages[0].setCoefficients(1, 0, 0, p[2], p[1], p[3]);
    out.count = 1;
  }
};

using TapFilter = SmoothedFilterDesign<TapDesign, 1, DirectFormII>;

Params Taps(double frequencyTap, double gainTap, double qTap = 0) {
  Params p;
  p[0] = 48000;
  p[1] = frequencyTap;
  p[2] = gainTap;
  p[3] = qTap;
  return p;
}

// x is taken by value, filtered in place and returned. With no blocks the whole buffer goes
// through in one call, and the final call may have zero length.
std::vector<double> Filtered(Filter& f, std::vector<double> x, std::initializer_list<int> blocks = {}) {
  double* channels[1] = {x.data()};
  int start = 0;
  for (int n : blocks) {
    channels[0] = x.data() + start;
    f.process(n, channels);
    start += n;
  }
  channels[0] = x.data() + start;
  f.process(static_cast<int>(x.size()) - start, channels);
  return x;
}

TEST(SmoothedFilterDesign, DescribesItsParameters) {
  TapFilter f(10);
  EXPECT_STREQ(f.getName(), "Taps");
  EXPECT_EQ(f.getNumParams(), 4);
  EXPECT_EQ(f.findParamId(idGain), 2);
  EXPECT_EQ(f.findParamId(idQ), 3);
  EXPECT_EQ(f.findParamId(idOrder), -1);
  EXPECT_STREQ(f.getParamInfo(1).longName, "Center Frequency");
  EXPECT_STREQ(GetParamInfo(idFrequency).longName, "Cutoff Frequency");
  const Params d = f.getDefaultParams();
  // TapDesign defines no defaults, so these come from the shared parameter table. Index 4, past
  // the four parameters, reads 0.
  EXPECT_EQ(d[0], 44100);
  EXPECT_EQ(d[1], 2000);
  EXPECT_EQ(d[2], -6);
  EXPECT_EQ(d[3], 1);
  EXPECT_EQ(d[4], 0);
}

TEST(SmoothedFilterDesign, FirstParametersApplyAtOnceAndLaterOnesGlideLinearlyOverTSamples) {
  TapFilter f(4);
  f.setParams(Taps(0, 1.0));
  // The first setParams applies at once with no transition pending.
  EXPECT_EQ(f.getRemainingTransition(), 0);
  EXPECT_EQ(Filtered(f, {1, 1}), (std::vector<double>{1, 1}));

  f.setParamById(idGain, 3.0);
  EXPECT_EQ(f.getRemainingTransition(), 4);
  EXPECT_EQ(f.response(0).real(), 3.0);  // the response is the target's at once
  // Blocks of 1 and 2 samples, then the rest: the glide does not care how it is cut.
  const auto y = Filtered(f, {1, 1, 1, 1, 1, 1}, {1, 2});
  // Going from gain 1 to 3 over 4 samples, each sample steps by 0.5 before it is filtered: 1.5,
  // 2.0, 2.5, 3.0. After that the target holds.
  const std::vector<double> expected{1.5, 2.0, 2.5, 3.0, 3.0, 3.0};
  for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], expected[i], 1e-12) << i;
  EXPECT_EQ(f.getRemainingTransition(), 0);
  // When the glide ends, the glide parameters equal the target exactly.
  EXPECT_EQ(f.getGlideParams(), f.getParams());
}

TEST(SmoothedFilterDesign, NewTargetMidGlideStartsFromWhereTheGlideStands) {
  TapFilter f(4);
  f.setParams(Taps(0, 0.0));
  f.setParamById(idGain, 4.0);
  Filtered(f, {1, 1});  // glide at 2.0 of 0 -> 4
  f.setParamById(idGain, 0.0);
  // A new target restarts the full 4 samples from the current 2.0, stepping by -0.5 each sample.
  EXPECT_EQ(f.getRemainingTransition(), 4);
  const auto y = Filtered(f, {1, 1, 1, 1, 1});
  const std::vector<double> expected{1.5, 1.0, 0.5, 0.0, 0.0};
  for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], expected[i], 1e-12) << i;
}

TEST(SmoothedFilterDesign, IndexOneJumpsWhileTheOthersGlide) {
  TapFilter f(100);
  f.setParams(Taps(0, 1.0, 0));
  // Index 1 jumps to 5 at once, while index 3 glides from 0 to 2 over 100 samples.
  f.setParams(Taps(5.0, 1.0, 2.0));
  // Impulse: y[1] shows tap 1 at the second sample, y[2] tap 3 at the third.
  const auto y = Filtered(f, {1, 0, 0});
  EXPECT_EQ(y[1], 5.0);
  // By the third sample, tap 3 has taken three of its 100 steps: 2 · 3 / 100 = 0.06.
  EXPECT_NEAR(y[2], 2.0 * 3 / 100, 1e-12);
  // Three samples were processed, so 100 - 3 = 97 remain.
  EXPECT_EQ(f.getRemainingTransition(), 97);
}

TEST(SmoothedFilterDesign, NothingGlidesWithoutProcessingOrWithAZeroTransition) {
  TapFilter idle(8);
  idle.setParams(Taps(0, 1.0));
  idle.setParamById(idGain, 2.0);
  double* none[1] = {nullptr};
  // A zero-length block advances nothing: all 8 samples remain and the glide still holds gain 1.
  idle.process(0, none);
  EXPECT_EQ(idle.getRemainingTransition(), 8);
  EXPECT_EQ(idle.getGlideParams()[2], 1.0);

  // With transition 0, a later change also applies at once, so the single sample already sees gain
  // 2.
  TapFilter instant(0);
  instant.setParams(Taps(0, 1.0));
  instant.setParamById(idGain, 2.0);
  EXPECT_EQ(Filtered(instant, {1}), (std::vector<double>{2.0}));
}

TEST(SmoothedFilterDesign, SignalStateSurvivesParameterChangesButNotReset) {
  TapFilter f(0);
  f.setParams(Taps(1.0, 0.0));  // pure one-sample delay
  EXPECT_EQ(Filtered(f, {7}), (std::vector<double>{0}));
  f.setParams(Taps(2.0, 0.0));
  // The stored 7 comes out scaled by the new tap 2, which shows that setParams keeps the delay
  // line.
  EXPECT_EQ(Filtered(f, {0}), (std::vector<double>{14}));
  Filtered(f, {7});
  f.reset();
  // After reset the stored 7 is gone, and the delayed output is 0.
  EXPECT_EQ(Filtered(f, {0}), (std::vector<double>{0}));
}

TEST(SmoothedFilterDesign, UnknownIdentifierIsIgnored) {
  TapFilter f(8);
  f.setParams(Taps(0, 1.0));
  const Params before = f.getParams();
  // idSlope is not among TapDesign's parameters, so nothing changes and no transition starts.
  f.setParamById(idSlope, 3.0);
  EXPECT_EQ(f.getParams(), before);
  EXPECT_EQ(f.getRemainingTransition(), 0);
}

TEST(Biquad, SetterKeepsA0AndDividesTheRest) {
  Biquad b;
  // a0 = 2 is kept. The others are divided by it: -1 gives -0.5, 0.5 gives 0.25, 4 gives 2, 2
  // gives 1 and 1 gives 0.5.
  b.setCoefficients(2, -1, 0.5, 4, 2, 1);
  EXPECT_EQ(b.getA0(), 2);
  EXPECT_EQ(b.getA1(), -0.5);
  EXPECT_EQ(b.getA2(), 0.25);
  EXPECT_EQ(b.getB0(), 2);
  EXPECT_EQ(b.getB1(), 1);
  EXPECT_EQ(b.getB2(), 0.5);
  // DC gain of (b0 + b1 + b2) / (a0 + a1 + a2) = 7 / 1.5, also what the recursion settles to.
  EXPECT_NEAR(b.response(0).real(), 7 / 1.5, 1e-12);
  DirectFormII s;
  double y = 0;
  // With a constant input of 1, 200 samples are enough for the recursion to settle.
  for (int i = 0; i < 200; ++i) y = s.process1(1.0, b);
  EXPECT_NEAR(y, 7 / 1.5, 1e-9);
}

}  // namespace
