/*
 * Checks the Butterworth designs against theory by evaluating each designed cascade's complex
 * response at chosen frequencies and by testing the poles of every section for stability. DesignOf
 * fills Params from a list in parameter order and runs a design's static design into a cascade. Db
 * turns the response at a frequency into decibels. The last test sends sine tones through a
 * smoothed band-pass filter and compares the measured gain with the filter's own response.
 */
#include "platform/filters/butterworth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "platform/filters/direct_form_ii.h"
#include "platform/filters/smoothed_filter_design.h"
#include "tone_level.h"

namespace {

using namespace Dsp;
namespace Design = Dsp::Butterworth::Design;
// Every design uses this rate, so Nyquist is 24000 Hz.
constexpr double kRate = 48000;
constexpr double kHalfPower = -3.0103;  // 10 log10(1/2)

// Values go to indices 0, 1, 2 in list order, so each list follows the design's parameter order:
// rate, order, frequency, then width or gain.
template <class D>
Cascade<D::kMaxStages> DesignOf(std::initializer_list<double> values) {
  Params p;
  int i = 0;
  for (double v : values) p[i++] = v;
  Cascade<D::kMaxStages> c;
  D::design(p, c);
  return c;
}

template <int N>
double Db(const Cascade<N>& c, double hz) {
  // response takes frequency as a fraction of the sample rate, so 1000 Hz is passed as 1000 /
  // 48000.
  return 20 * std::log10(std::abs(c.response(hz / kRate)));
}

// A section is stable when both roots of z^2 + a1 z + a2 lie inside the unit circle.
template <int N>
void ExpectStable(const Cascade<N>& c) {
  for (int i = 0; i < c.count; ++i) {
    const Biquad& s = c.stages[static_cast<std::size_t>(i)];
    // The square root is complex so that a negative discriminant, which means conjugate poles, is
    // handled along with real roots. The getters return coefficients already divided by a0.
    const std::complex<double> d = std::sqrt(std::complex<double>(s.getA1() * s.getA1() - 4 * s.getA2()));
    EXPECT_LT(std::abs((-s.getA1() + d) / 2.0), 1.0) << "section " << i;
    EXPECT_LT(std::abs((-s.getA1() - d) / 2.0), 1.0) << "section " << i;
  }
}

TEST(Butterworth, LowAndHighPassAtEveryOrder) {
  for (int order = 1; order <= 8; ++order) {
    for (double cutoff : {50.0, 1000.0, 15000.0}) {
      SCOPED_TRACE(testing::Message() << "order " << order << " cutoff " << cutoff);
      const auto lp = DesignOf<Design::LowPass<8>>({kRate, double(order), cutoff});
      const auto hp = DesignOf<Design::HighPass<8>>({kRate, double(order), cutoff});
      // Odd orders round up: order 5 gives 3 sections and order 8 gives 4.
      EXPECT_EQ(lp.count, (order + 1) / 2);
      ExpectStable(lp);
      ExpectStable(hp);
      EXPECT_NEAR(Db(lp, cutoff), kHalfPower, 1e-3);
      EXPECT_NEAR(Db(hp, cutoff), kHalfPower, 1e-3);
      // The low-pass has exact unity at DC and the high-pass has it at Nyquist.
      EXPECT_NEAR(Db(lp, 0), 0, 1e-9);
      EXPECT_NEAR(Db(hp, kRate / 2), 0, 1e-9);
      // Maximally flat, 1 / (1 + w^2N), then 6 dB per octave and order (warping only steepens
      // the low-pass).
      EXPECT_GT(Db(lp, cutoff / 4), -10 * std::log10(1 + std::pow(0.25, 2 * order)) - 1e-6);
      // One octave above cutoff the analogue response is about -6.02 dB per order, and the bound
      // leaves some slack. For the 15000 Hz cutoff the probe is clamped from 30000 to 23999 Hz so
      // it stays below Nyquist.
      EXPECT_LT(Db(lp, std::min(cutoff * 2, kRate / 2 - 1)), -5.9 * order + 3.02);
      EXPECT_LT(Db(hp, cutoff / 2), -5.9 * order + 3.02);
    }
  }
}

// A band-pass of order N uses N sections, twice as many as a low-pass of the same order.
TEST(Butterworth, BandPassPassesItsCentreAndHalvesPowerAtItsEdges) {
  for (int order = 1; order <= 8; ++order) {
    SCOPED_TRACE(order);
    const double centre = 2000, width = 1000;
    const auto bp = DesignOf<Design::BandPass<8>>({kRate, double(order), centre, width});
    EXPECT_EQ(bp.count, order);
    ExpectStable(bp);
    // The edges lie at the centre plus and minus half the width: 1500 and 2500 Hz.
    EXPECT_NEAR(Db(bp, 1500), kHalfPower, 1e-3);
    EXPECT_NEAR(Db(bp, 2500), kHalfPower, 1e-3);
    // Unity at the warped geometric centre, close to the geometric centre of the edges.
    const double peak = std::atan(std::sqrt(std::tan(M_PI * 1500 / kRate) * std::tan(M_PI * 2500 / kRate))) / M_PI * kRate;
    EXPECT_NEAR(Db(bp, peak), 0, 1e-9);
    EXPECT_NEAR(peak, std::sqrt(1500.0 * 2500.0), 10);
    // Far outside the band, attenuation must exceed 10 dB per order.
    EXPECT_LT(Db(bp, 200), -10.0 * order);
    EXPECT_LT(Db(bp, 12000), -10.0 * order);
  }
}

TEST(Butterworth, ShelvesReachTheirGainWhereTheShelfIsAndUnityElsewhere) {
  for (int order = 1; order <= 8; ++order) {
    for (double gain : {-12.0, 6.0}) {
      SCOPED_TRACE(testing::Message() << "order " << order << " gain " << gain);
      const double corner = 1000;
      // At the corner a shelf sits at half the power between unity and the gain. For -12 dB that
      // is (0.0631 + 1) / 2, about -2.74 dB. For +6 dB it is (3.98 + 1) / 2, about 3.96 dB.
      const double cornerDb = 10 * std::log10((std::pow(10.0, gain / 10) + 1) / 2);
      const auto low = DesignOf<Design::LowShelf<8>>({kRate, double(order), corner, gain});
      const auto high = DesignOf<Design::HighShelf<8>>({kRate, double(order), corner, gain});
      // The band shelf has centre 1000 Hz and width 400 Hz, so its edges are 800 and 1200 Hz and
      // each takes cornerDb.
      const auto band = DesignOf<Design::BandShelf<8>>({kRate, double(order), corner, 400, gain});
      ExpectStable(low);
      ExpectStable(high);
      ExpectStable(band);
      EXPECT_NEAR(Db(low, 0), gain, 1e-9);
      EXPECT_NEAR(Db(low, kRate / 2), 0, 1e-9);
      EXPECT_NEAR(Db(low, corner), cornerDb, 1e-6);
      EXPECT_NEAR(Db(high, 0), 0, 1e-9);
      EXPECT_NEAR(Db(high, kRate / 2), gain, 1e-9);
      EXPECT_NEAR(Db(high, corner), cornerDb, 1e-6);
      // Like the band-pass peak, the full gain falls at the warped geometric centre of the edges.
      const double centre = std::atan(std::sqrt(std::tan(M_PI * 800 / kRate) * std::tan(M_PI * 1200 / kRate))) / M_PI * kRate;
      EXPECT_NEAR(Db(band, centre), gain, 1e-6);
      EXPECT_NEAR(Db(band, 800), cornerDb, 1e-6);
      EXPECT_NEAR(Db(band, 1200), cornerDb, 1e-6);
      EXPECT_NEAR(Db(band, 0), 0, 1e-9);
      EXPECT_NEAR(Db(band, kRate / 2), 0, 1e-9);
    }
  }
}

TEST(Butterworth, OutOfRangeParametersStayStable) {
  // Frequencies at or beyond the ends, bands wider than the spectrum, orders out of range.
  ExpectStable(DesignOf<Design::LowPass<8>>({kRate, 8, 30000}));
  ExpectStable(DesignOf<Design::HighPass<8>>({kRate, 8, 0}));
  ExpectStable(DesignOf<Design::BandPass<8>>({kRate, 8, 23000, 5000}));
  ExpectStable(DesignOf<Design::BandPass<8>>({kRate, 8, 10, 100000}));
  ExpectStable(DesignOf<Design::BandShelf<8>>({kRate, 8, 1000, 0, -6}));
  // Order 12 still gives 4 sections, as order 8 does. Order 0 gives 1 section, as order 1 does.
  EXPECT_EQ((DesignOf<Design::LowPass<8>>({kRate, 12, 1000}).count), 4);
  EXPECT_EQ((DesignOf<Design::LowPass<8>>({kRate, 0, 1000}).count), 1);
  EXPECT_EQ((DesignOf<Design::LowPass<8>>({0, 4, 1000}).count), 0);  // no rate: passes the signal
}

TEST(Butterworth, FilteredSineMatchesTheResponse) {
  // A transition length of 0 makes new parameters apply with no glide. The filter has one channel.
  SmoothedFilterDesign<Design::BandPass<8>, 1, DirectFormII> filter(0);
  // Starting from the defaults, this sets rate, order 4, centre 3000 and width 1500, so the edges
  // are 2250 and 3750 Hz. The tones probe the centre, points just outside each edge, and 6000 Hz
  // well beyond.
  Params p = filter.getDefaultParams();
  p[0] = kRate;
  p[1] = 4;
  p[2] = 3000;
  p[3] = 1500;
  filter.setParams(p);
  for (double hz : {2200.0, 3000.0, 3900.0, 6000.0}) {
    const double measured = vardel::test::ToneGainDb(
        [&](double* x, int n) {
          // The filter works in place on the single channel that ToneGainDb hands over.
          double* channels[1] = {x};
          filter.process(n, channels);
        },
        hz, kRate);
    // The measured gain must match the designed response at the same normalised frequency within
    // 0.05 dB.
    EXPECT_NEAR(measured, 20 * std::log10(std::abs(filter.response(hz / kRate))), 0.05) << hz;
  }
}

}  // namespace
