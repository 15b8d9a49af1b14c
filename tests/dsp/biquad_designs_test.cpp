#include "dsp/biquad_designs.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "dsp/fast_math.h"

namespace vardel {
namespace {

using Coefficients = std::array<double, 6>;  // a0, a1, a2, b0, b1, b2 as handed to the setter
constexpr double kPi = std::numbers::pi;

// What the section stores for coefficients handed over unnormalised.
void ExpectStored(const Dsp::Biquad& b, const Coefficients& handed, double tolerance = 1e-12) {
  const double a0 = handed[0];
  EXPECT_NEAR(b.getA0(), a0, tolerance * std::abs(a0));
  EXPECT_NEAR(b.getA1(), handed[1] / a0, tolerance);
  EXPECT_NEAR(b.getA2(), handed[2] / a0, tolerance);
  EXPECT_NEAR(b.getB0(), handed[3] / a0, tolerance);
  EXPECT_NEAR(b.getB1(), handed[4] / a0, tolerance);
  EXPECT_NEAR(b.getB2(), handed[5] / a0, tolerance);
}

double Db(std::complex<double> r) { return 20 * std::log10(std::abs(r)); }

TEST(FastMath, ParabolicSineAtListedPoints) {
  EXPECT_EQ(ParabolicSine(0), 0);
  EXPECT_NEAR(ParabolicSine(kPi / 2), 1.0, 1e-7);
  EXPECT_NEAR(ParabolicSine(kPi), 0.0, 1e-7);
  EXPECT_NEAR(ParabolicSine(-kPi / 2), -1.0, 1e-7);
  EXPECT_NEAR(ParabolicSine(kPi / 4), 0.75, 1e-7);  // the parabola, not 0.7071
  EXPECT_EQ(ParabolicSine(-1.3), -ParabolicSine(1.3));
}

TEST(FastMath, FastSquareRootAtListedPoints) {
  EXPECT_EQ(FastSquareRoot(1.0), 1.0);
  EXPECT_EQ(FastSquareRoot(4.0), 2.0);
  EXPECT_EQ(FastSquareRoot(2.0), 1.5);
  EXPECT_EQ(FastSquareRoot(-4.0), 2.0);
  EXPECT_EQ(FastSquareRoot(0.25), 0.5);
  for (double x : {0.3, 3.0, 17.0, 1e-3, 1e5}) EXPECT_NEAR(FastSquareRoot(x) / std::sqrt(x), 1.0, 0.065) << x;
}

// The exact cookbook designs, computed here from the textbook formulas.
struct ExactCase {
  double rate, hz, shape;  // shape: Q or bandwidth in octaves
};
constexpr ExactCase kExactCases[] = {{44100, 1000, 0.707}, {48000, 100, 2.0}, {96000, 20000, 0.5}, {22050, 7000, 1.1422}};

struct ExactDesign {
  const char* name;
  std::function<void(Dsp::Biquad&, double, double, double)> design;
  std::function<Coefficients(double s, double c, double alphaQ, double alphaBw, double bw)> expected;
};

TEST(BiquadDesigns, ExactDesignsHandOverTheCookbookCoefficients) {
  const ExactDesign designs[] = {
      {"low-pass", DesignLowPassBiquad,
       [](double, double c, double aq, double, double) {
         return Coefficients{1 + aq, -2 * c, 1 - aq, (1 - c) / 2, 1 - c, (1 - c) / 2};
       }},
      {"high-pass", DesignHighPassBiquad,
       [](double, double c, double aq, double, double) {
         return Coefficients{1 + aq, -2 * c, 1 - aq, (1 + c) / 2, -(1 + c), (1 + c) / 2};
       }},
      {"band-pass", DesignBandPassBiquad,
       [](double, double c, double, double ab, double) {
         return Coefficients{1 + ab, -2 * c, 1 - ab, ab, 0, -ab};
       }},
      {"band-stop", DesignBandStopBiquad,
       [](double, double c, double, double ab, double) {
         return Coefficients{1 + ab, -2 * c, 1 - ab, 1, -2 * c, 1};
       }},
      {"all-pass", DesignAllPassBiquad,
       [](double, double c, double aq, double, double) {
         return Coefficients{1 + aq, -2 * c, 1 - aq, 1 - aq, -2 * c, 1 + aq};
       }},
      {"skirt band-pass", DesignSkirtBandPassBiquad,
       [](double, double c, double, double ab, double bw) {
         return Coefficients{1 + ab, -2 * c, 1 - ab, bw * ab, 0, -bw * ab};
       }},
  };
  for (const ExactDesign& d : designs) {
    for (const ExactCase& k : kExactCases) {
      SCOPED_TRACE(testing::Message() << d.name << " " << k.rate << " " << k.hz << " " << k.shape);
      const double w0 = 2 * kPi * k.hz / k.rate;
      const double s = std::sin(w0), c = std::cos(w0);
      const double alphaQ = s / (2 * k.shape);
      const double alphaBw = s * std::sinh(std::log(2.0) / 2 * k.shape * w0 / s);
      Dsp::Biquad b;
      d.design(b, k.rate, k.hz, k.shape);
      ExpectStored(b, d.expected(s, c, alphaQ, alphaBw, k.shape));
    }
  }
}

// The bell and the shelves follow the cookbook with the parabolic sine and cosine, the cosine
// taken as the sine a quarter turn on, both after one wrap into [-pi, pi].
std::pair<double, double> ParabolicSineCosine(double w0) {
  double w = w0 < -kPi ? w0 + 2 * kPi : (w0 > kPi ? w0 - 2 * kPi : w0);
  double v = w + kPi / 2;
  if (v > kPi) v -= 2 * kPi;
  return {ParabolicSine(w), ParabolicSine(v)};
}

TEST(BiquadDesigns, BellHandsOverTheCookbookPeak) {
  struct Case {
    double rate, hz, gainDb, bw;
  };
  const Case cases[] = {{44100, 1000, -12, 1.1422}, {48000, 150, 6, 0.3}, {96000, 18000, -18, 2}, {44100, -1000, -6, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.rate << " " << k.hz << " " << k.gainDb << " " << k.bw);
    const double w0 = 2 * kPi * std::abs(k.hz) / k.rate;  // a bell at -f is the bell at f
    const double s = std::sin(w0), c = std::cos(w0);
    const double alpha = s * std::sinh(std::log(2.0) / 2 * k.bw * w0 / s);
    const double a = std::pow(10.0, k.gainDb / 40);
    Dsp::Biquad b;
    DesignPeakBiquad(b, k.rate, k.hz, k.gainDb, k.bw);
    ExpectStored(b, {1 + alpha / a, -2 * c, 1 - alpha / a, 1 + alpha * a, -2 * c, 1 - alpha * a});
    EXPECT_NEAR(Db(b.response(0)), 0, 1e-9);
  }
}

// A learned cut is a few hundredths of an octave wide: its centre must be where it was asked for,
// or it misses the resonance it was learned from.
TEST(BiquadDesigns, BellCentreIsTheAskedFrequency) {
  struct Case {
    double rate, hz, bw;
  };
  const Case cases[] = {{44100, 100, 0.02}, {48000, 1000, 0.01}, {48000, 5000, 0.05}, {96000, 12000, 0.02}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.rate << " " << k.hz << " " << k.bw);
    Dsp::Biquad b;
    DesignPeakBiquad(b, k.rate, k.hz, -12, k.bw);
    EXPECT_NEAR(Db(b.response(k.hz / k.rate)), -12, 1e-6);
    EXPECT_GT(Db(b.response(k.hz * 1.05 / k.rate)), -3);  // narrow: well away at 5 % off
  }
}

TEST(BiquadDesigns, BellIsFlatAtZeroHertzAtNyquistAndAtZeroDecibels) {
  // 0 Hz, Nyquist and beyond cannot be cut: the band passes the signal through, with no pole on
  // the unit circle (0 Hz) and no overflow of the bandwidth correction (Nyquist).
  Dsp::Biquad b;
  for (double hz : {0.0, 24000.0, 30000.0, -24000.0}) {
    SCOPED_TRACE(hz);
    DesignPeakBiquad(b, 48000, hz, -12, 1.0);
    for (double f : {0.0, 0.01, 0.2, 0.49, 0.5}) {
      EXPECT_NEAR(std::abs(b.response(f)), 1, 1e-12);
    }
    EXPECT_LT(std::abs(b.getA2()), 1);
  }

  for (double bw : {0.1, 1.0, 4.0}) {
    DesignPeakBiquad(b, 48000, 2500, 0, bw);
    EXPECT_EQ(b.getB0(), 1);  // numerator equals denominator
    EXPECT_EQ(b.getB1(), b.getA1());
    EXPECT_EQ(b.getB2(), b.getA2());
  }
}

// Toward Nyquist the bandwidth correction w0 / sin(w0) grows without bound: a wide bell there
// would cut the whole spectrum (18 dB at 1 kHz for a Q 1 bell at 22 kHz). Its upper edge stays at
// Nyquist instead, so from 0.45 of the rate up a bell of any width leaves the low and middle
// range alone (only the skirt of an 18 dB cut reaches down to a fifth of the rate), stays stable
// and cuts no deeper than asked.
TEST(BiquadDesigns, WideBellsNearNyquistStayNearNyquist) {
  for (const double rate : {44100.0, 48000.0}) {
    for (const double bw : {0.5, 1.1422, 4.0}) {
      for (double fraction = 0.45; fraction < 0.5; fraction += 0.0025) {
        const double hz = std::floor(fraction * rate);
        SCOPED_TRACE(testing::Message() << rate << " Hz rate, " << hz << " Hz, " << bw << " octaves");
        Dsp::Biquad b;
        DesignPeakBiquad(b, rate, hz, -18, bw);
        ASSERT_TRUE(std::isfinite(b.getA1()) && std::isfinite(b.getB0()));
        EXPECT_LT(std::abs(b.getA2()), 1);
        for (const double f : {0.0, 1000 / rate, 0.1}) EXPECT_NEAR(Db(b.response(f)), 0, 0.5) << f;
        EXPECT_GT(Db(b.response(0.2)), -2);
        for (const double f : {0.4, 0.45, 0.48, 0.5}) EXPECT_GE(Db(b.response(f)), -18.001) << f;
      }
    }
  }
  // A narrow learned cut near Nyquist keeps its full depth at its centre.
  Dsp::Biquad b;
  DesignPeakBiquad(b, 48000, 22000, -18, 0.01);
  EXPECT_NEAR(Db(b.response(22000.0 / 48000)), -18, 1e-6);
  // Below a quarter of the rate nothing changes for ordinary widths (the cookbook test above).
}

TEST(BiquadDesigns, ShelvesHandOverTheCookbookShelvesWithTheFastRoots) {
  struct Case {
    double rate, hz, gainDb, slope;
  };
  // Above a quarter of the rate the cosine's quarter turn wraps; beyond Nyquist (either sign) the
  // angle itself wraps once.
  const Case cases[] = {{44100, 200, 6, 1},    {48000, 8000, -9, 0.5},  {96000, 1000, 12, 2},
                        {44100, 15000, -6, 1}, {48000, 20000, 4, 0.7}, {48000, 40000, 3, 1},
                        {44100, -30000, -4, 0.8}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.rate << " " << k.hz << " " << k.gainDb << " " << k.slope);
    const auto [s, c] = ParabolicSineCosine(2 * kPi * k.hz / k.rate);
    const double a = std::pow(10.0, k.gainDb / 40);
    const double beta = s * FastSquareRoot(a) * FastSquareRoot((a + 1 / a) * (1 / k.slope - 1) + 2);
    if (k.slope == 1) {
      EXPECT_EQ(beta, s * FastSquareRoot(a) * 1.5);
    }

    Dsp::Biquad low, high;
    DesignLowShelfBiquad(low, k.rate, k.hz, k.gainDb, k.slope);
    DesignHighShelfBiquad(high, k.rate, k.hz, k.gainDb, k.slope);
    ExpectStored(low, {(a + 1) + (a - 1) * c + beta, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - beta,
                       a * ((a + 1) - (a - 1) * c + beta), 2 * a * ((a - 1) - (a + 1) * c),
                       a * ((a + 1) - (a - 1) * c - beta)});
    ExpectStored(high, {(a + 1) - (a - 1) * c + beta, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - beta,
                        a * ((a + 1) + (a - 1) * c + beta), -2 * a * ((a - 1) + (a + 1) * c),
                        a * ((a + 1) + (a - 1) * c - beta)});
    // The shelf gains are exact whatever the approximations.
    EXPECT_NEAR(Db(low.response(0)), k.gainDb, 1e-9);
    EXPECT_NEAR(Db(low.response(0.5)), 0, 1e-9);
    EXPECT_NEAR(Db(high.response(0)), 0, 1e-9);
    EXPECT_NEAR(Db(high.response(0.5)), k.gainDb, 1e-9);
  }
}

TEST(BiquadDesigns, NormalizedHighShelfIsTheExactShelfOverA0WithFeedbackNegated) {
  const double rate = 48000, hz = 3000, gainDb = 6, slope = 0.8;
  const double w0 = 2 * kPi * hz / rate;
  const double s = std::sin(w0), c = std::cos(w0), a = std::pow(10.0, gainDb / 40);
  const double beta = std::sqrt(a) * s * std::sqrt((a + 1 / a) * (1 / slope - 1) + 2);
  const double a0 = (a + 1) - (a - 1) * c + beta;
  Dsp::Biquad b;
  DesignNormalizedHighShelfBiquad(b, rate, hz, gainDb, slope);
  EXPECT_NEAR(b.getA0(), 1 / a0, 1e-15);
  EXPECT_NEAR(b.getA1(), -2 * ((a - 1) - (a + 1) * c) / a0, 1e-12);
  EXPECT_NEAR(b.getA2(), -((a + 1) - (a - 1) * c - beta) / a0, 1e-12);
  EXPECT_NEAR(b.getB0(), a * ((a + 1) + (a - 1) * c + beta) / a0, 1e-12);
  EXPECT_NEAR(b.getB1(), -2 * a * ((a - 1) + (a + 1) * c) / a0, 1e-12);
  EXPECT_NEAR(b.getB2(), a * ((a + 1) + (a - 1) * c - beta) / a0, 1e-12);
}

}  // namespace
}  // namespace vardel
