#include "dsp/biquad_designs.h"

#include <algorithm>
#include <cmath>

#include "dsp/fast_math.h"

namespace vardel {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kThreeHalfPi = 4.71238898038469;
constexpr double kHalfLn2 = 0.34657359027997264;

double Omega(double hz, double sampleRate) noexcept { return hz * kTwoPi / sampleRate; }

struct SineCosine {
  double s, c;
};

SineCosine Exact(double w0) noexcept { return {std::sin(w0), std::cos(w0)}; }

// One wrap into [-pi, pi] only: the bands never ask for more than one sample rate's worth.
SineCosine Approximate(double w0) noexcept {
  double w = w0;
  if (w0 < -kPi) w = w0 + kTwoPi;
  else if (w0 > kPi) w = w0 - kTwoPi;
  double v = w + kHalfPi;
  if (v > kPi) v = w - kThreeHalfPi;
  return {ParabolicSine(w), ParabolicSine(v)};
}

// Cookbook alpha for a bandwidth in octaves, with the digital-domain correction w0 / sin(w0).
double AlphaFromBandwidth(double s, double w0, double bandwidthOctaves) noexcept {
  return s * std::sinh(kHalfLn2 * bandwidthOctaves * w0 / s);
}

double AmplitudeFromDb(double gainDb) noexcept { return std::pow(10.0, gainDb * 0.025); }

struct ShelfTerms {
  double a, c, beta;
};

ShelfTerms ApproximateShelf(double sampleRate, double cornerHz, double gainDb, double slope) noexcept {
  const SineCosine sc = Approximate(Omega(cornerHz, sampleRate));
  const double a = AmplitudeFromDb(gainDb);
  // beta is 2 * sqrt(A) * alpha of the cookbook.
  const double beta = sc.s * FastSquareRoot(a) * FastSquareRoot((a + 1 / a) * (1 / slope - 1) + 2);
  return {a, sc.c, beta};
}

}  // namespace

void DesignLowPassBiquad(Dsp::Biquad& coefficients, double sampleRate, double cutoffHz, double q) noexcept {
  const SineCosine sc = Exact(Omega(cutoffHz, sampleRate));
  const double alpha = sc.s / (2 * q);
  coefficients.setCoefficients(1 + alpha, -2 * sc.c, 1 - alpha, (1 - sc.c) / 2, 1 - sc.c, (1 - sc.c) / 2);
}

void DesignHighPassBiquad(Dsp::Biquad& coefficients, double sampleRate, double cutoffHz, double q) noexcept {
  const SineCosine sc = Exact(Omega(cutoffHz, sampleRate));
  const double alpha = sc.s / (2 * q);
  coefficients.setCoefficients(1 + alpha, -2 * sc.c, 1 - alpha, (1 + sc.c) / 2, -(1 + sc.c), (1 + sc.c) / 2);
}

void DesignBandPassBiquad(Dsp::Biquad& coefficients, double sampleRate, double centreHz,
                          double bandwidthOctaves) noexcept {
  const double w0 = Omega(centreHz, sampleRate);
  const SineCosine sc = Exact(w0);
  const double alpha = AlphaFromBandwidth(sc.s, w0, bandwidthOctaves);
  coefficients.setCoefficients(1 + alpha, -2 * sc.c, 1 - alpha, alpha, 0, -alpha);
}

void DesignBandStopBiquad(Dsp::Biquad& coefficients, double sampleRate, double centreHz,
                          double bandwidthOctaves) noexcept {
  const double w0 = Omega(centreHz, sampleRate);
  const SineCosine sc = Exact(w0);
  const double alpha = AlphaFromBandwidth(sc.s, w0, bandwidthOctaves);
  coefficients.setCoefficients(1 + alpha, -2 * sc.c, 1 - alpha, 1, -2 * sc.c, 1);
}

void DesignLowShelfBiquad(Dsp::Biquad& coefficients, double sampleRate, double cornerHz, double gainDb,
                          double slope) noexcept {
  const auto [a, c, beta] = ApproximateShelf(sampleRate, cornerHz, gainDb, slope);
  coefficients.setCoefficients((a + 1) + (a - 1) * c + beta, -2 * ((a - 1) + (a + 1) * c),
                               (a + 1) + (a - 1) * c - beta, a * ((a + 1) - (a - 1) * c + beta),
                               2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - beta));
}

void DesignHighShelfBiquad(Dsp::Biquad& coefficients, double sampleRate, double cornerHz, double gainDb,
                           double slope) noexcept {
  const auto [a, c, beta] = ApproximateShelf(sampleRate, cornerHz, gainDb, slope);
  coefficients.setCoefficients((a + 1) - (a - 1) * c + beta, 2 * ((a - 1) - (a + 1) * c),
                               (a + 1) - (a - 1) * c - beta, a * ((a + 1) + (a - 1) * c + beta),
                               -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - beta));
}

PeakBiquadShape ShapePeakBiquad(double sampleRate, double centreHz, double bandwidthOctaves) noexcept {
  // The bell takes the exact sine and cosine. The parabolic cosine is 1 - 0.405 w^2 near 0, not
  // 1 - w^2 / 2, which puts the centre about 10 % below the asked frequency at every frequency in
  // use; a learned cut, a few hundredths of an octave wide, would then miss its resonance entirely.
  // One joint sine and cosine per design costs little even while all bands glide.
  // A bell at -f is the bell at f; one at or beyond Nyquist has nothing to cut at this rate.
  const double w0 = std::fabs(Omega(centreHz, sampleRate));
  const SineCosine sc = Exact(w0);
  double bandwidth = bandwidthOctaves;
  // The correction w0 / sin(w0) grows without bound toward Nyquist: a wide bell there would turn
  // into a cut of the whole spectrum. Its upper edge, w0 * 2^(BW / 2), is kept at Nyquist instead.
  // Below a quarter of the rate that takes more than two octaves, so the usual bells skip the log.
  if ((w0 > kHalfPi || bandwidth > 2) && w0 < kPi) bandwidth = std::min(bandwidth, 2 * std::log2(kPi / w0));
  const double alpha = sc.s != 0 && w0 < kPi ? AlphaFromBandwidth(sc.s, w0, bandwidth) : 0.0;
  // At 0 Hz (s == 0) the cookbook bell is flat but has a double pole on the unit circle, whose
  // state grows without bound. Such a band cannot cut anything, so it passes the signal through
  // unchanged, as does any design that does not come out finite.
  if (alpha == 0 || !std::isfinite(alpha)) return {};
  return {alpha, sc.c, false};
}

void DesignPeakBiquad(Dsp::Biquad& coefficients, double sampleRate, double centreHz, double gainDb,
                      double bandwidthOctaves) noexcept {
  const PeakBiquadShape shape = ShapePeakBiquad(sampleRate, centreHz, bandwidthOctaves);
  if (shape.passThrough) {
    coefficients.setCoefficients(1, 0, 0, 1, 0, 0);
    return;
  }
  const double a = AmplitudeFromDb(gainDb);
  const double alpha = shape.alpha;
  coefficients.setCoefficients(1 + alpha / a, -2 * shape.cosine, 1 - alpha / a, 1 + alpha * a, -2 * shape.cosine,
                               1 - alpha * a);
}

void DesignAllPassBiquad(Dsp::Biquad& coefficients, double sampleRate, double frequencyHz, double q) noexcept {
  const SineCosine sc = Exact(Omega(frequencyHz, sampleRate));
  const double alpha = sc.s / (2 * q);
  coefficients.setCoefficients(1 + alpha, -2 * sc.c, 1 - alpha, 1 - alpha, -2 * sc.c, 1 + alpha);
}

void DesignSkirtBandPassBiquad(Dsp::Biquad& coefficients, double sampleRate, double centreHz,
                               double bandwidthOctaves) noexcept {
  const double w0 = Omega(centreHz, sampleRate);
  const SineCosine sc = Exact(w0);
  const double alpha = AlphaFromBandwidth(sc.s, w0, bandwidthOctaves);
  coefficients.setCoefficients(1 + alpha, -2 * sc.c, 1 - alpha, bandwidthOctaves * alpha, 0,
                               -bandwidthOctaves * alpha);
}

void DesignNormalizedHighShelfBiquad(Dsp::Biquad& coefficients, double sampleRate, double cornerHz,
                                     double gainDb, double slope) noexcept {
  const SineCosine sc = Exact(Omega(cornerHz, sampleRate));
  const double a = AmplitudeFromDb(gainDb);
  const double beta = std::sqrt(a) * sc.s * std::sqrt((a + 1 / a) * (1 / slope - 1) + 2);
  const double a0 = (a + 1) - (a - 1) * sc.c + beta;
  const double a1 = 2 * ((a - 1) - (a + 1) * sc.c);
  const double a2 = (a + 1) - (a - 1) * sc.c - beta;
  const double b0 = a * ((a + 1) + (a - 1) * sc.c + beta);
  const double b1 = -2 * a * ((a - 1) + (a + 1) * sc.c);
  const double b2 = a * ((a + 1) + (a - 1) * sc.c - beta);
  // The setter divides by its first value: handing r = 1 / a0 and the rest times r^2 leaves each
  // coefficient divided by a0 once.
  const double r = 1 / a0;
  const double r2 = r * r;
  coefficients.setCoefficients(r, -a1 * r2, -a2 * r2, b0 * r2, b1 * r2, b2 * r2);
}

}  // namespace vardel
