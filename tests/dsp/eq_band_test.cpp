/*
 * Exercises eqBand, a single equalizer band, through its setters, FilterBlock and MagnitudeAt. The
 * band keeps a primary and an alternate Dsp filter for each filter type and channel slot, which
 * the tests read back through PrimaryFilter and AlternateFilter. Most checks start from PeakBand,
 * a 48 kHz bell whose constructor ends by running silence until every glide has reached its
 * target. Results are compared three ways: against parameters derived from the settings, against
 * MagnitudeAt through measured tone gain, and against a bell designed directly with
 * DesignPeakBiquad. The tests also cover the order and state of calls (disabled, muted,
 * disengaged, dynamic, rebuilt, mono), allocation-free filtering and freeing at destruction.
 */
#include "dsp/eq_band.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "allocation_guard.h"
#include "dsp/biquad_designs.h"
#include "platform/filters/direct_form_ii.h"
#include "tone_level.h"

namespace vardel {
namespace {

// kGlide48k is 30 ms at kRate, 0.030 × 48000 = 1440 samples, the length every glide takes at 48
// kHz.
constexpr double kRate = 48000;
constexpr int kGlide48k = 1440;

// Converts an amplitude ratio to decibels, e.g. 0.5 gives about -6.02 dB and 1.0 gives exactly 0.
double Db(double linear) { return 20 * std::log10(linear); }

// A bell as the plug-in sets one up, then run long enough for every glide to settle.
struct PeakBand {
  // The calls run in the order the plug-in uses: type, then rebuild at kRate, then channel count,
  // frequency, Q, gain and finally enable.
  explicit PeakBand(int channels = 1, std::int32_t hz = 1000, double q = 1.0, double gainDb = -12) {
    band.SetFilterType(kPeak);
    band.RebuildForSampleRate(static_cast<std::int32_t>(kRate));
    band.SetBandChannelCount(channels);
    band.SetBandFrequency(hz);
    band.SetBandQ(q);
    band.SetBandGain(gainDb);
    band.SetBandEnabled(true);
    Settle();
  }
  // Four glide lengths (5760 samples) of zeros keep the output silent while every gliding
  // parameter reaches its target. A second buffer is always passed, so the call also serves stereo
  // fixtures.
  void Settle() {
    std::vector<double> zeros(4 * kGlide48k, 0.0);
    std::vector<double> other(zeros.size(), 0.0);
    double* channels[2] = {zeros.data(), other.data()};
    band.FilterBlock(channels, static_cast<std::int32_t>(zeros.size()));
  }
  eqBand band;
};

// A value set before the type is chosen is kept: Q 2.5 and gain -4.5 are set once, yet every shape
// that has them reports them back. Shapes without them report kNoBandValue instead.
TEST(EqBand, QAndGainAreReportedOnlyForShapesThatHaveThem) {
  struct Case {
    BandFilterType type;
    bool hasQ;
    bool hasGain;
  };
  const Case cases[] = {
      {kButterworthLowPass, false, false}, {kButterworthHighPass, false, false}, {kPeak, true, true},
      {kButterworthBandShelf, true, true}, {kLowShelf, true, true},             {kButterworthLowShelf, false, true},
      {kHighShelf, true, true},            {kButterworthHighShelf, false, true}, {kBandPass, true, false},
      {kButterworthBandPass, true, false}, {kBandStop, true, false},            {kAllPass, true, false},
  };
  eqBand band;
  band.SetBandQ(2.5);
  band.SetBandGain(-4.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    band.SetFilterType(c.type);
    EXPECT_EQ(band.GetFilterType(), c.type);
    EXPECT_EQ(band.GetBandQ(), c.hasQ ? 2.5 : kNoBandValue);
    EXPECT_EQ(band.GetBandGain(), c.hasGain ? -4.5 : kNoBandValue);
  }
}

// The expected counts are 30 ms truncated to whole samples, e.g. 22050 × 0.03 = 661.5 gives 661. A
// fresh band already carries 1323, the 44.1 kHz length, before any rebuild. After each rebuild,
// every type's primary and alternate filter in every channel slot must carry the new length.
TEST(EqBand, GlideLengthIsThirtyMillisecondsOfWholeSamples) {
  const std::pair<std::int32_t, int> cases[] = {
      {22050, 661}, {44100, 1323}, {48000, 1440}, {88200, 2646}, {96000, 2880}};
  eqBand band;
  EXPECT_EQ(band.PrimaryFilter(kPeak, 0)->getTransitionSamples(), 1323);
  for (auto [rate, samples] : cases) {
    SCOPED_TRACE(rate);
    EXPECT_EQ(BandTransitionSamples(rate), samples);
    band.RebuildForSampleRate(rate);
    for (int type = 0; type < kBandFilterTypeCount; ++type) {
      for (std::size_t c = 0; c < eqBand::kChannelSlots; ++c) {
        EXPECT_EQ(band.PrimaryFilter(type, c)->getTransitionSamples(), samples);
        EXPECT_EQ(band.AlternateFilter(type, c)->getTransitionSamples(), samples);
      }
    }
  }
}

TEST(EqBand, QBecomesBandwidthSlopeOrQPerShape) {
  // Both literals follow log2(1 + 1/(2Q²) + √(1/(2Q²))); for Q 3 the term 1/(2Q²) is 1/18.
  const double b1 = std::log2(1.5 + std::sqrt(0.5));                       // Q 1
  const double b3 = std::log2(1 + 1.0 / 18 + std::sqrt(1.0 / 18));         // Q 3
  EXPECT_NEAR(b1, 1.1422, 1e-4);
  EXPECT_NEAR(b3, 0.3688, 1e-4);
  EXPECT_DOUBLE_EQ(BandwidthOctavesFromQ(1), b1);
  EXPECT_DOUBLE_EQ(BandwidthOctavesFromQ(3), b3);

  // Each case names which parameter the band writes in the primary and alternate filter of a
  // shape, and the value it must hold.
  struct Case {
    BandFilterType type;
    Dsp::ParamID primaryId;
    double primary;
    Dsp::ParamID alternateId;
    double alternate;
  };
  // Q 1 at 1000 Hz.
  const Case cases[] = {
      {kPeak, Dsp::idBandwidth, b1, Dsp::idBandwidth, b3},
      {kBandPass, Dsp::idBandwidth, b3, Dsp::idBandwidth, b3},
      {kBandStop, Dsp::idBandwidth, b1, Dsp::idBandwidth, b3},
      {kLowShelf, Dsp::idSlope, 1, Dsp::idQ, 1},
      {kHighShelf, Dsp::idSlope, 1, Dsp::idQ, 1},
      {kAllPass, Dsp::idQ, 1, Dsp::idQ, 1},
      {kButterworthBandShelf, Dsp::idBandwidthHz, 1000, Dsp::idBandwidthHz, 1000},
      {kButterworthBandPass, Dsp::idBandwidthHz, 1000, Dsp::idBandwidthHz, 1000},
  };
  // Only Q is set here, so the 1000 Hz frequency the Butterworth band widths rely on is the band's
  // default (1000 Hz wide at Q 1).
  eqBand band;
  band.SetBandQ(1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    band.SetFilterType(c.type);
    for (std::size_t ch = 0; ch < eqBand::kChannelSlots; ++ch) {
      const Dsp::Filter* p = band.PrimaryFilter(c.type, ch);
      const Dsp::Filter* a = band.AlternateFilter(c.type, ch);
      EXPECT_NEAR(p->getParams()[p->findParamId(c.primaryId)], c.primary, 1e-12);
      EXPECT_NEAR(a->getParams()[a->findParamId(c.alternateId)], c.alternate, 1e-12);
    }
  }
}

// The expected widths are frequency times Q: 2000 × 0.5 = 1000 Hz. The band pass keeps the width
// it received when its type was applied and does not follow the later move to 4000 Hz.
TEST(EqBand, ButterworthBandwidthInHertzFollowsFrequencyOnlyForTheBandShelf) {
  eqBand band;
  band.SetBandQ(0.5);
  const auto widthHz = [&](BandFilterType t) {
    const Dsp::Filter* f = band.PrimaryFilter(t, 0);
    return f->getParams()[f->findParamId(Dsp::idBandwidthHz)];
  };
  band.SetFilterType(kButterworthBandShelf);
  band.SetBandFrequency(2000);
  EXPECT_EQ(widthHz(kButterworthBandShelf), 1000);
  band.SetFilterType(kButterworthBandPass);  // applies 1000 Hz wide at 2000 Hz
  band.SetBandFrequency(4000);
  EXPECT_EQ(widthHz(kButterworthBandPass), 1000);
}

// Settings reach only the active type's filters. The shelf holds 300 Hz and +4 dB while the peak
// is edited, and takes up 5000 Hz and -8 dB once it is selected again. The reference stays valid
// across type changes, so the filter objects themselves are not replaced.
TEST(EqBand, OtherShapesKeepTheirParametersUntilTheBandReturnsToThem) {
  eqBand band;
  band.SetFilterType(kLowShelf);
  band.SetBandFrequency(300);
  band.SetBandGain(4);
  band.SetFilterType(kPeak);
  band.SetBandFrequency(5000);
  band.SetBandGain(-8);
  const Dsp::Filter& shelf = *band.PrimaryFilter(kLowShelf, 0);
  EXPECT_EQ(shelf.getParams()[1], 300);
  EXPECT_EQ(shelf.getParams()[2], 4);
  band.SetFilterType(kLowShelf);
  EXPECT_EQ(shelf.getParams()[1], 5000);
  EXPECT_EQ(shelf.getParams()[2], -8);
}

// For Butterworth filters params[1] is the order, while for the cookbook peak it is the frequency.
// SetFilterOrder changes the Butterworth primaries and leaves the peak's 1000 Hz alone.
TEST(EqBand, RebuildGivesButterworthPrimariesTheBandOrderAndAlternatesOrderEight) {
  eqBand band;
  band.RebuildForSampleRate(48000);
  for (BandFilterType t : {kButterworthLowPass, kButterworthBandShelf, kButterworthHighShelf}) {
    EXPECT_EQ(band.PrimaryFilter(t, 0)->getParams()[1], kDefaultBandOrder);
    EXPECT_EQ(band.AlternateFilter(t, 1)->getParams()[1], 8);
  }
  band.SetFilterOrder(6);
  EXPECT_EQ(band.PrimaryFilter(kButterworthHighPass, 1)->getParams()[1], 6);
  EXPECT_EQ(band.PrimaryFilter(kPeak, 0)->getParams()[1], 1000);  // a cookbook frequency, untouched
}

// The band is never enabled here, so every type must pass samples bit-exactly. MagnitudeAt must
// report exactly 1, even at 0 Hz and at 30000 Hz, which lies above the Nyquist frequency.
TEST(EqBand, DisabledBandPassesEverySampleAndReportsUnityMagnitude) {
  eqBand band;
  band.SetBandGain(-18);
  band.SetBandQ(4);
  for (int type = 0; type < kBandFilterTypeCount; ++type) {
    SCOPED_TRACE(type);
    band.SetFilterType(static_cast<BandFilterType>(type));
    std::vector<double> left{1, -0.5, 0.25, 0.0, 0.75}, right{-1, 0.5, 0.1, 0.2, 0.3};
    const auto l0 = left, r0 = right;
    double* channels[2] = {left.data(), right.data()};
    band.FilterBlock(channels, 5);
    EXPECT_EQ(left, l0);
    EXPECT_EQ(right, r0);
    for (double hz : {0.0, 20.0, 1000.0, 15000.0, 30000.0}) EXPECT_EQ(band.MagnitudeAt(hz), 1.0);
  }
}

// Muting bypasses the audio only: the reported magnitude stays the settled -12 dB bell's and is
// unchanged by the muted block.
TEST(EqBand, MutedBandPassesSamplesButReportsItsFilter) {
  PeakBand fixture(2);
  eqBand& band = fixture.band;
  const double before = band.MagnitudeAt(1000);
  band.SetMuted(true);
  std::vector<double> left{1, -0.5, 0.25}, right{-1, 0.5, 0.1};
  const auto l0 = left, r0 = right;
  double* channels[2] = {left.data(), right.data()};
  band.FilterBlock(channels, 3);
  EXPECT_EQ(left, l0);
  EXPECT_EQ(right, r0);
  EXPECT_EQ(band.MagnitudeAt(1000), before);
  EXPECT_LT(Db(band.MagnitudeAt(1000)), -6);
}

// Only frequency jumps; gain and Q glide linearly over kGlide48k processed samples, counted in
// samples rather than blocks.
TEST(EqBand, FrequencyMovesAtOnceWhileGainAndQGlideOverExactlyTProcessedSamples) {
  eqBand band;
  band.SetFilterType(kPeak);
  band.RebuildForSampleRate(48000);
  band.SetBandChannelCount(1);
  band.SetBandFrequency(3000);
  band.SetBandQ(2);
  band.SetBandGain(-10);
  const Dsp::Filter& f = *band.PrimaryFilter(kPeak, 0);

  // Not processed (disabled): nothing moves.
  std::vector<double> buffer(kGlide48k, 0.0);
  // One channel pointer is enough because the band's channel count is 1.
  double* channels[1] = {buffer.data()};
  band.FilterBlock(channels, 100);
  // Filtering a disabled band does not advance the glide, so the glide values still hold the -6 dB
  // gain the band was built with.
  EXPECT_EQ(f.getGlideParams()[2], -6);  // still the build values
  band.SetBandEnabled(true);
  band.FilterBlock(channels, 1);  // the first processed sample runs at the settings
  EXPECT_EQ(f.getRemainingTransition(), 0);

  band.SetBandFrequency(2000);
  band.SetBandQ(4);
  band.SetBandGain(-4);
  const Dsp::Params target = f.getParams();
  // Three setters in a row start one glide of 1440 samples, not three stacked ones.
  EXPECT_EQ(f.getRemainingTransition(), kGlide48k);

  // The reported response is the target's from the start.
  eqBand reference;
  reference.SetFilterType(kPeak);
  reference.RebuildForSampleRate(48000);
  reference.SetBandFrequency(2000);
  reference.SetBandQ(4);
  reference.SetBandGain(-4);
  reference.SetBandEnabled(true);
  // MagnitudeAt reports the target response at once, not the gliding one, so it equals a fresh
  // band holding the target settings.
  EXPECT_EQ(band.MagnitudeAt(2500), reference.MagnitudeAt(2500));

  band.FilterBlock(channels, 1);
  EXPECT_EQ(f.getGlideParams()[1], 2000);  // at once
  // After one sample the gain has taken one step of 1/1440 of its 6 dB travel: -10 + 6/1440 ≈
  // -9.99583 dB.
  EXPECT_NEAR(f.getGlideParams()[2], -10 + (-4 - -10) / double(kGlide48k), 1e-12);
  EXPECT_EQ(f.getRemainingTransition(), kGlide48k - 1);

  // Awkward block sizes add up to exactly T.
  int done = 1;
  // A block of zero frames must count for nothing. With the earlier single sample these blocks
  // total 774, leaving 1440 - 1 - 774 = 665 for the next call.
  for (int n : {7, 1, 509, 0, 256}) {
    band.FilterBlock(channels, n);
    done += n;
  }
  band.FilterBlock(channels, kGlide48k - 1 - done);
  EXPECT_EQ(f.getRemainingTransition(), 1);
  // One sample before the end the glide values are still short of the target; the last sample
  // lands on it exactly.
  EXPECT_NE(f.getGlideParams(), target);
  band.FilterBlock(channels, 1);
  EXPECT_EQ(f.getRemainingTransition(), 0);
  EXPECT_EQ(f.getGlideParams(), target);

  // A new setting restarts the glide of the filters it touches.
  band.SetBandGain(-3);
  EXPECT_EQ(f.getRemainingTransition(), kGlide48k);
}

// The impulse response of a bell designed straight from its settings, from silence.
std::vector<double> BellImpulseResponse(double hz, double q, double gainDb, int n) {
  // A fresh DirectFormII starts from zero state, so filtering the in-place unit impulse gives the
  // bell's response from silence.
  Dsp::Biquad section;
  DesignPeakBiquad(section, kRate, hz, gainDb, BandwidthOctavesFromQ(q));
  Dsp::DirectFormII state;
  std::vector<double> y(static_cast<std::size_t>(n), 0.0);
  y[0] = 1;
  state.process(y.data(), n, section);
  return y;
}

// A cut is whole from the band's first processed sample, and nothing the band held before (a
// glide from its build values, the ringing of louder audio under other settings) reaches it:
// the band answers an impulse exactly as a bell designed from its settings answers from silence.
TEST(EqBand, EveryStartRunsAtTheSettingsFromCleanState) {
  // kNew enables for the first time. kRebuilt rebuilds after the new settings. kReEnabled turns an
  // already processed band off and on again. kRestarted calls RestartAtTarget. Each start must
  // produce the impulse response of a bell from silence.
  enum class Start { kNew, kRebuilt, kReEnabled, kRestarted };
  for (const Start start : {Start::kNew, Start::kRebuilt, Start::kReEnabled, Start::kRestarted}) {
    SCOPED_TRACE(static_cast<int>(start));
    eqBand band;
    band.SetFilterType(kPeak);
    band.RebuildForSampleRate(48000);
    band.SetBandChannelCount(1);
    if (start != Start::kNew) {
      // An earlier life: another cut, processed on loud audio, still ringing.
      band.SetBandFrequency(1500);
      band.SetBandQ(3);
      band.SetBandGain(-12);
      band.SetBandEnabled(true);
      std::vector<double> loud(3000);
      // An amplitude-10 sine at 0.2 radians per sample leaves the narrow Q 3 cut ringing hard, so
      // any leftover history would show in the later impulse response.
      for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = 10 * std::sin(0.2 * static_cast<double>(i));
      double* channels[1] = {loud.data()};
      band.FilterBlock(channels, 3000);
      if (start == Start::kReEnabled) band.SetBandEnabled(false);
    }
    band.SetBandFrequency(1000);
    band.SetBandQ(20);
    band.SetBandGain(-18);
    if (start == Start::kRebuilt) band.RebuildForSampleRate(48000);
    if (start == Start::kReEnabled || start == Start::kNew) band.SetBandEnabled(true);
    if (start == Start::kRestarted) band.RestartAtTarget();

    std::vector<double> y(512, 0.0);
    y[0] = 1;
    double* channels[1] = {y.data()};
    band.FilterBlock(channels, 512);
    const std::vector<double> expected = BellImpulseResponse(1000, 20, -18, 512);
    // The 1e-12 tolerance leaves no room for a glide from the earlier -12 dB settings or for
    // leftover ringing.
    for (std::size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(y[i], expected[i], 1e-12) << i;
  }
}

// A band that leaves the range it may cut in glides flat, keeps its settings, and once flat
// passes the audio untouched; back in range it glides in again from cleared state.
TEST(EqBand, DisengagedBandGlidesFlatRestsAndGlidesBack) {
  PeakBand fixture(1, 1000, 8.0, -18);
  eqBand& band = fixture.band;
  const Dsp::Filter& f = *band.PrimaryFilter(kPeak, 0);
  // Disengaging keeps the reported gain at -18 dB but sets the filter's target to 0 dB.
  // MagnitudeAt reports exactly flat, and a full 1440-sample glide starts.
  band.SetBandEngaged(false);
  EXPECT_EQ(band.GetBandGain(), -18);
  EXPECT_EQ(f.getParams()[2], 0);
  EXPECT_DOUBLE_EQ(band.MagnitudeAt(1000), 1.0);
  EXPECT_EQ(f.getRemainingTransition(), kGlide48k);

  // The input is a 1000 Hz sine of amplitude 0.5 lasting four glide lengths, at the bell's centre,
  // so any residual cut would show.
  std::vector<double> x(4 * kGlide48k);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.5 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / kRate);
  std::vector<double> y = x;
  double* channels[1] = {y.data()};
  band.FilterBlock(channels, kGlide48k);  // the glide to 0 dB
  EXPECT_EQ(f.getRemainingTransition(), 0);
  // Resting begins only after the sample that follows the completed glide; from then on each
  // 5760-sample block must equal the input bit for bit.
  band.FilterBlock(channels, 1);  // flat: resting from here on
  for (int i = 0; i < 4; ++i) {
    y.assign(x.begin(), x.end());
    band.FilterBlock(channels, static_cast<std::int32_t>(y.size()));
    ASSERT_EQ(y, x);
  }
  // While disengaged, a new gain is stored but not applied: the filter target stays at 0 dB until
  // the band is engaged again.
  band.SetBandGain(-9);  // a setting made while out of range takes effect when it returns
  EXPECT_EQ(f.getParams()[2], 0);

  band.SetBandEngaged(true);
  EXPECT_EQ(f.getParams()[2], -9);
  y.assign(x.begin(), x.end());
  band.FilterBlock(channels, static_cast<std::int32_t>(y.size()));
  // From 0 dB and a cleared state: the first samples pass nearly untouched.
  EXPECT_NEAR(y[1], x[1], 1e-3);
  // Once the return glide has finished, the measured tone gain at 1000 Hz reaches the stored -9 dB
  // within 0.05 dB.
  EXPECT_NEAR(test::ToneGainDb(
                  [&](double* s, int n) {
                    double* one[1] = {s};
                    band.FilterBlock(one, n);
                  },
                  1000, kRate),
              -9, 0.05);
}

// Each case settles a bell and checks that the gain measured with a tone matches MagnitudeAt
// within 0.05 dB. Some probes lie off centre (700 Hz, 5000 Hz, 2000 Hz) to cover the skirts.
TEST(EqBand, MeasuredBellMatchesReportedMagnitude) {
  struct Case {
    std::int32_t hz;
    double q;
    double gainDb;
    double probeHz;
  };
  const Case cases[] = {
      {1000, 1.0, -12, 1000}, {1000, 1.0, -12, 700},   {250, 4.0, -18, 240},
      {6000, 0.7, 6, 5000},   {15000, 2.0, -9, 15000}, {200, 8.0, -3, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz, Q " << c.q << ", " << c.gainDb << " dB at " << c.probeHz);
    PeakBand fixture(1, c.hz, c.q, c.gainDb);
    eqBand& band = fixture.band;
    const double measured = test::ToneGainDb(
        [&](double* x, int n) {
          double* channels[1] = {x};
          band.FilterBlock(channels, n);
        },
        c.probeHz, kRate);
    EXPECT_NEAR(measured, Db(band.MagnitudeAt(c.probeHz)), 0.05);
  }
}

TEST(EqBand, BellCutsMostNearItsCentre) {
  PeakBand fixture(1, 1000, 1.0, -12);
  const eqBand& band = fixture.band;
  double deepest = 0, deepestHz = 0;
  // The sweep covers 500 to 2000 Hz in 1 Hz steps; a strict less-than keeps the first frequency
  // that reaches the deepest value.
  for (double hz = 500; hz <= 2000; hz += 1) {
    const double db = Db(band.MagnitudeAt(hz));
    if (db < deepest) deepest = db, deepestHz = hz;
  }
  EXPECT_NEAR(deepest, -12, 0.01);
  // The parabolic cosine places the centre a little low; within 15 % of the asked frequency.
  EXPECT_NEAR(deepestHz, 1000, 150);
  // At 0 Hz a bell must be flat within 1e-12.
  EXPECT_NEAR(band.MagnitudeAt(0), 1.0, 1e-12);
}

// Stereo fixture: a pure mid signal (L = R) or a pure side signal (L = -R) at the bell's centre.
struct StereoRun {
  std::vector<double> left, right;
};

// Writes a unit sine at 1000 Hz with R = L for a mid signal or R = -L for a side signal, then
// filters all frames in one block.
StereoRun RunStereo(eqBand& band, bool mid, int frames) {
  StereoRun r{std::vector<double>(static_cast<std::size_t>(frames)), std::vector<double>(static_cast<std::size_t>(frames))};
  for (int i = 0; i < frames; ++i) {
    const double v = std::sin(2 * std::numbers::pi * 1000 * i / kRate);
    r.left[static_cast<std::size_t>(i)] = v;
    r.right[static_cast<std::size_t>(i)] = mid ? v : -v;
  }
  double* channels[2] = {r.left.data(), r.right.data()};
  band.FilterBlock(channels, frames);
  return r;
}

// Averages only the second half, so the filter's start-up transient is left out; for 8192 frames
// that is samples 4096 to 8191.
double TailRms(const std::vector<double>& v) {
  double sum = 0;
  const std::size_t start = v.size() / 2;
  for (std::size_t i = start; i < v.size(); ++i) sum += v[i] * v[i];
  return std::sqrt(sum / static_cast<double>(v.size() - start));
}

TEST(EqBand, MidSideFiltersOnlyTheChosenComponent) {
  struct Case {
    BandStereoMode mode;
    bool alternate;
    bool midSignal;
    bool cut;           // the signal's component goes through the filter
    bool bothChannels;  // the alternate set leaves the filtered component on both channels
  };
  // A component that is not selected must pass at 0 dB on both channels. With the alternate set,
  // the filtered component ends up identical on both channels.
  const Case cases[] = {
      {kMidOnly, false, true, true, false},  {kMidOnly, false, false, false, false},
      {kSideOnly, false, true, false, false}, {kSideOnly, false, false, true, false},
      {kSideOnly, true, false, true, true},  {kMidOnly, true, true, true, true},
  };
  const int frames = 8192;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " alternate " << c.alternate << " mid " << c.midSignal);
    PeakBand fixture(2, 1000, 1.0, -12);
    fixture.band.SetStereoMode(c.mode);
    fixture.band.SetUseAlternateSet(c.alternate);
    const StereoRun r = RunStereo(fixture.band, c.midSignal, frames);
    // A unit-amplitude sine has RMS √0.5 ≈ 0.7071, the reference for every gain here.
    const double inputRms = std::sqrt(0.5);
    if (c.bothChannels) {
      // The band-pass alternate filters the component (mid = (L + R) / 2 is the input itself
      // here) and leaves it on both channels.
      EXPECT_EQ(r.left, r.right);
      // Mid uses channel slot 0 and side uses slot 1. response takes frequency as a fraction of
      // the sample rate, 1000 / 48000.
      const Dsp::Filter* alternate = fixture.band.AlternateFilter(kPeak, c.mode == kMidOnly ? 0 : 1);
      EXPECT_NEAR(Db(TailRms(r.left) / inputRms), Db(std::abs(alternate->response(1000 / kRate))), 0.05);
      continue;
    }
    const double expectedDb = c.cut ? Db(fixture.band.MagnitudeAt(1000)) : 0.0;
    EXPECT_NEAR(Db(TailRms(r.left) / inputRms), expectedDb, 0.05);
    EXPECT_NEAR(Db(TailRms(r.right) / inputRms), expectedDb, 0.05);
  }
}

// With a 0 dB bell, splitting into mid and side and recombining must return arbitrary,
// uncorrelated L and R within 1e-12.
TEST(EqBand, MidOnlyWithAFlatBellReturnsTheInput) {
  PeakBand fixture(2, 1000, 1.0, 0);
  fixture.band.SetStereoMode(kMidOnly);
  std::vector<double> left{0.3, -0.7, 1.0, 0.0, 0.25}, right{-0.1, 0.9, 1.0, -0.5, 0.0};
  const auto l0 = left, r0 = right;
  double* channels[2] = {left.data(), right.data()};
  fixture.band.FilterBlock(channels, 5);
  for (std::size_t i = 0; i < left.size(); ++i) {
    EXPECT_NEAR(left[i], l0[i], 1e-12);
    EXPECT_NEAR(right[i], r0[i], 1e-12);
  }
}

// A mono band filters only the first buffer, so channel 0 shows the bell's cut in every stereo
// mode.
TEST(EqBand, MonoBandTouchesOnlyChannelZeroWhateverTheStereoMode) {
  for (BandStereoMode mode : {kBothChannels, kMidOnly, kSideOnly}) {
    PeakBand fixture(1, 1000, 1.0, -12);
    fixture.band.SetStereoMode(mode);
    const StereoRun r = RunStereo(fixture.band, true, 4096);
    EXPECT_NEAR(Db(TailRms(r.left) / std::sqrt(0.5)), Db(fixture.band.MagnitudeAt(1000)), 0.05);
    // The second buffer is not the band's: it is left as written.
    for (std::size_t i = 0; i < 4096; ++i)
      EXPECT_EQ(r.right[i], std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / kRate));
  }
}

TEST(EqBand, SaturationShapesEachSampleAfterTheFilter) {
  struct Case {
    double drive, input, output;
  };
  // Each case expects tanh(drive × 0.125893 × x) × 7.94325339772664 / drive. Input 0 maps to 0,
  // and a negative input mirrors the positive one.
  const Case cases[] = {
      {1, 1.0, std::tanh(0.125893) * 7.94325339772664},
      {1, 0.0, 0.0},
      {1, -1.0, -std::tanh(0.125893) * 7.94325339772664},
      {2, 1.0, std::tanh(2 * 0.125893) * 7.94325339772664 / 2},
  };
  EXPECT_NEAR(cases[0].output, 0.99475, 1e-5);
  for (const Case& c : cases) {
    // Each case gets a new fixture, so saturation and drive settings never carry over between
    // cases.
    PeakBand fixture(2, 1000, 1.0, 0);  // flat: the filter passes the input unchanged
    fixture.band.SetSaturation(true);
    fixture.band.SetDrive(c.drive);
    double left = c.input, right = c.input;
    double* channels[2] = {&left, &right};
    fixture.band.FilterBlock(channels, 1);
    EXPECT_NEAR(left, c.output, 1e-12);
    EXPECT_NEAR(right, c.output, 1e-12);
  }
}

// Zero frames leave the samples alone and, outside dynamic mode, start no glide.
TEST(EqBand, ZeroFramesTouchNothingButDynamicModeStillReapplies) {
  PeakBand fixture(2, 1000, 1.0, -12);
  eqBand& band = fixture.band;
  band.SetSaturation(true);
  band.SetStereoMode(kMidOnly);
  double left = 0.5, right = -0.25;
  double* channels[2] = {&left, &right};
  band.FilterBlock(channels, 0);
  EXPECT_EQ(left, 0.5);
  EXPECT_EQ(right, -0.25);
  EXPECT_EQ(band.PrimaryFilter(kPeak, 0)->getRemainingTransition(), 0);

  band.SetDynamic(true);
  // Settle lets the glide started by SetDynamic finish. The 1440 remaining afterwards therefore
  // shows that the zero-frame block itself reapplied the settings.
  fixture.Settle();
  band.FilterBlock(channels, 0);
  EXPECT_EQ(left, 0.5);
  EXPECT_EQ(right, -0.25);
  EXPECT_EQ(band.PrimaryFilter(kPeak, 0)->getRemainingTransition(), kGlide48k);
}

TEST(EqBand, DynamicModeScalesSettingsByTheBlockPeakAndARandomOffset) {
  PeakBand fixture(1, 1000, 1.0, -10);
  eqBand& band = fixture.band;
  const Dsp::Filter& f = *band.PrimaryFilter(kPeak, 0);
  const auto gain = [&] { return f.getParams()[f.findParamId(Dsp::idGain)]; };
  const auto centre = [&] { return f.getParams()[f.findParamId(Dsp::idFrequency)]; };

  band.SetDynamic(true);  // no block peak yet: only the band's random offset in [0, 5] scales
  // Recovers the offset from gain = -10 × (1 + 0.01 × offset); e.g. offset 2 gives -10.2 dB and a
  // 1020 Hz centre.
  const double offset = (gain() / -10 - 1) / 0.01;
  EXPECT_GE(offset, 0);
  EXPECT_LE(offset, 5);
  EXPECT_NEAR(centre(), 1000 * (1 + offset * 0.01), 1e-9);

  // The envelope at 1000 Hz follows the input within a sample, so the block peak is the level.
  std::vector<double> loud(256, -0.5);
  double* channels[1] = {loud.data()};
  band.FilterBlock(channels, 256);
  // The block peak is the absolute level 0.5 of a negative input, weighted 0.03. With offset 2:
  // scale = 1.035, gain -10.35 dB, centre 1035 Hz, and bandwidth taken as if Q were 1.035.
  const double scale = 1 + offset * 0.01 + 0.5 * 0.03;
  EXPECT_NEAR(gain(), -10 * scale, 1e-6);
  EXPECT_NEAR(centre(), 1000 * scale, 1e-6);
  const double bandwidth = f.getParams()[f.findParamId(Dsp::idBandwidth)];
  EXPECT_NEAR(bandwidth, BandwidthOctavesFromQ(scale), 1e-6);

  band.FilterBlock(channels, 0);  // the peak was cleared after the last block
  EXPECT_NEAR(gain(), -10 * (1 + offset * 0.01), 1e-9);

  // Leaving dynamic mode restores the plain settings exactly, with the offset removed.
  band.SetDynamic(false);
  EXPECT_EQ(gain(), -10);
  EXPECT_EQ(centre(), 1000);
}

TEST(EqBand, FilterBlockAllocatesNothingInAnyMode) {
  PeakBand fixture(2, 1000, 1.0, -12);
  eqBand& band = fixture.band;
  std::vector<double> left(512, 0.5), right(512, -0.5);
  double* channels[2] = {left.data(), right.data()};
  band.SetBandGain(-6);

  // The guard counts allocations made while it lives. The two 512-frame buffers are allocated
  // before it, so only the band's own allocations count.
  test::AllocationGuard guard;
  band.FilterBlock(channels, 512);  // gliding toward -6 dB
  for (int i = 0; i < 4; ++i) band.FilterBlock(channels, 512);
  // The five blocks before this one total 2560 samples, more than the 1440-sample glide, so this
  // block runs steady.
  band.FilterBlock(channels, 512);  // steady
  band.SetStereoMode(kSideOnly);
  band.SetSaturation(true);
  band.FilterBlock(channels, 511);
  band.SetUseAlternateSet(true);
  band.FilterBlock(channels, 17);
  band.SetBandChannelCount(1);
  band.FilterBlock(channels, 1);
  // Dynamic mode applies the settings again at every block.
  band.SetDynamic(true);
  band.FilterBlock(channels, 512);
  band.FilterBlock(channels, 3);
  EXPECT_EQ(guard.Count(), 0u);
}

// A same-rate rebuild must clear history: the ringing impulse response is cut off, and silence
// afterwards yields exact zeros.
TEST(EqBand, RebuildDiscardsSignalHistoryEvenAtTheSameRate) {
  PeakBand fixture(1, 1000, 4.0, -12);
  eqBand& band = fixture.band;
  std::vector<double> x(64, 0.0);
  x[0] = 1;
  double* channels[1] = {x.data()};
  band.FilterBlock(channels, 64);
  ASSERT_NE(x[63], 0.0);  // still ringing
  band.RebuildForSampleRate(48000);
  std::vector<double> zeros(64, 0.0);
  double* after[1] = {zeros.data()};
  band.FilterBlock(after, 64);
  for (double v : zeros) EXPECT_EQ(v, 0.0);
}

TEST(EqBand, SecondChannelFollowsRebuildsAndSettingsMadeWhileMono) {
  eqBand band;
  band.SetFilterType(kPeak);
  band.SetBandChannelCount(1);
  // The rebuild and the settings all happen while the band is mono; the 2880-sample glide length
  // (30 ms at 96 kHz) must still reach channel 1.
  band.RebuildForSampleRate(96000);
  band.SetBandFrequency(5000);
  band.SetBandQ(2);
  band.SetBandGain(-9);
  band.SetBandEnabled(true);
  band.SetBandChannelCount(2);
  EXPECT_EQ(band.PrimaryFilter(kPeak, 1)->getTransitionSamples(), 2880);
  std::vector<double> left(8192), right(8192);
  for (std::size_t i = 0; i < left.size(); ++i) {
    const auto x = static_cast<double>(i);
    left[i] = right[i] = std::sin(0.37 * x) + 0.3 * std::sin(0.05 * x);
  }
  double* channels[2] = {left.data(), right.data()};
  band.FilterBlock(channels, 8192);
  // Bit-identical outputs from identical inputs show that channel 1 holds the same settings, glide
  // state and history as channel 0.
  EXPECT_EQ(left, right);
}

TEST(EqBand, BandDestroyedWhileMonoLeaksNothing) {
  // A mono band still holds the filters of its second channel, ready for stereo; its end must free
  // every filter it built, of both channels and every rebuild.
  test::AllocationGuard guard;
  auto band = std::make_unique<eqBand>();
  band->SetBandChannelCount(1);
  band->RebuildForSampleRate(48000);
  band->SetBandEnabled(true);
  // Live counts allocations not yet freed; more than one means several filters exist, including
  // those of the unused second channel.
  ASSERT_GT(guard.Live(), 1);
  band.reset();
  EXPECT_EQ(guard.Live(), 0);
}

}  // namespace
}  // namespace vardel
