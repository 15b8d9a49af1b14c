#include "platform/filters/butterworth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace Dsp::Butterworth::detail {
namespace {

using Complex = std::complex<double>;

// Keeps a design away from 0 Hz and Nyquist, where the pre-warped frequency degenerates.
constexpr double kLowestNormalized = 1e-7;
constexpr double kHighestNormalized = 0.5 - 1e-7;

// Digital poles and zeros of one section. A first-order section has its second pole and zero at
// the origin, where they cancel.
struct Section {
  Complex p1, p2, z1, z2;
};

Complex Bilinear(Complex s) noexcept { return (1.0 + s) / (1.0 - s); }

// Left-half-plane pole k of the unit Butterworth prototype of this order, for k < order / 2: the
// upper one of a conjugate pair. The odd order's real pole is -1.
Complex PrototypePole(int k, int order) noexcept {
  return std::polar(1.0, std::numbers::pi * (2.0 * k + order + 1) / (2.0 * order));
}

bool Valid(double sampleRate) noexcept { return std::isfinite(sampleRate) && sampleRate > 0; }

// Pre-warped analog frequency of a digital one.
double Warp(double hz, double sampleRate) noexcept {
  const double normalized = std::clamp(hz / sampleRate, kLowestNormalized, kHighestNormalized);
  return std::tan(std::numbers::pi * normalized);
}

void Write(const Section& s, Biquad& out) noexcept {
  // (1 - p1 z^-1)(1 - p2 z^-1) with the pair conjugate or both real, so the sums are real.
  const double a1 = -(s.p1 + s.p2).real();
  const double a2 = (s.p1 * s.p2).real();
  const double b1 = -(s.z1 + s.z2).real();
  const double b2 = (s.z1 * s.z2).real();
  out.setCoefficients(1, a1, a2, 1, b1, b2);
}

// Scales the cascade so that its magnitude at a normalised frequency is the wanted one.
void Normalize(Biquad* out, int count, double normalizedFrequency, double wanted) noexcept {
  Complex r = 1.0;
  for (int i = 0; i < count; ++i) r *= out[i].response(normalizedFrequency);
  const double magnitude = std::abs(r);
  if (count > 0 && magnitude > 0 && std::isfinite(magnitude)) out[0].scaleNumerator(wanted / magnitude);
}

// Maps every root r of the prototype to the roots of s^2 - r*B*s + W0^2 (the low-pass to
// band-pass substitution s -> (s^2 + W0^2) / (B s)).
void BandRoots(Complex r, double bandwidth, double centreSquared, Complex& a, Complex& b) noexcept {
  const Complex rb = r * bandwidth;
  const Complex root = std::sqrt(rb * rb - 4.0 * centreSquared);
  a = 0.5 * (rb + root);
  b = 0.5 * (rb - root);
}

struct Band {
  double bandwidth;       // warped upper minus lower edge
  double centreSquared;   // product of the warped edges
};

Band WarpBand(double sampleRate, double centreHz, double widthHz) noexcept {
  const double halfWidth = std::max(std::abs(widthHz), 1e-9 * sampleRate) * 0.5;
  double low = std::clamp((centreHz - halfWidth) / sampleRate, kLowestNormalized, kHighestNormalized);
  double high = std::clamp((centreHz + halfWidth) / sampleRate, kLowestNormalized, kHighestNormalized);
  if (high <= low) {
    // A band pushed entirely beyond one end keeps a sliver of width there.
    if (low >= kHighestNormalized) low = high - 1e-7;
    else high = low + 1e-7;
  }
  const double w1 = std::tan(std::numbers::pi * low);
  const double w2 = std::tan(std::numbers::pi * high);
  return {w2 - w1, w1 * w2};
}

// Band version of a prototype of poles on the unit circle and zeros on a circle of radius
// zeroRadius (0: no finite zeros, which then sit at z = +1 and z = -1 as for a band-pass).
int DesignBand(int order, const Band& band, double zeroRadius, Biquad* out) noexcept {
  int count = 0;
  auto emit = [&](Complex p1, Complex p2, Complex z1, Complex z2) {
    Write(Section{Bilinear(p1), Bilinear(p2), z1, z2}, out[count++]);
  };
  for (int k = 0; k < order / 2; ++k) {
    const Complex pole = PrototypePole(k, order);
    Complex pa, pb, za{1.0}, zb{1.0};
    BandRoots(pole, band.bandwidth, band.centreSquared, pa, pb);
    if (zeroRadius > 0) {
      BandRoots(pole * zeroRadius, band.bandwidth, band.centreSquared, za, zb);
      emit(pa, std::conj(pa), Bilinear(za), std::conj(Bilinear(za)));
      emit(pb, std::conj(pb), Bilinear(zb), std::conj(Bilinear(zb)));
    } else {
      emit(pa, std::conj(pa), 1.0, -1.0);
      emit(pb, std::conj(pb), 1.0, -1.0);
    }
  }
  if (order % 2 == 1) {
    Complex pa, pb;
    BandRoots(-1.0, band.bandwidth, band.centreSquared, pa, pb);
    if (zeroRadius > 0) {
      Complex za, zb;
      BandRoots(-zeroRadius, band.bandwidth, band.centreSquared, za, zb);
      emit(pa, pb, Bilinear(za), Bilinear(zb));
    } else {
      emit(pa, pb, 1.0, -1.0);
    }
  }
  return count;
}

double ShelfZeroRadius(int order, double gainDb) noexcept {
  return std::pow(10.0, gainDb / (20.0 * order));
}

}  // namespace

int ClampOrder(double order, int maxOrder) noexcept {
  if (!(order >= 1)) return 1;  // also catches NaN
  return std::min(maxOrder, static_cast<int>(std::lround(std::min(order, 1e6))));
}

int DesignLowPass(int order, double sampleRate, double cutoffHz, Biquad* out) noexcept {
  if (!Valid(sampleRate)) return 0;
  const double w = Warp(cutoffHz, sampleRate);
  int count = 0;
  for (int k = 0; k < order / 2; ++k) {
    const Complex p = Bilinear(w * PrototypePole(k, order));
    Write(Section{p, std::conj(p), -1.0, -1.0}, out[count++]);
  }
  if (order % 2 == 1) Write(Section{Bilinear(-w), 0.0, -1.0, 0.0}, out[count++]);
  Normalize(out, count, 0.0, 1.0);
  return count;
}

int DesignHighPass(int order, double sampleRate, double cutoffHz, Biquad* out) noexcept {
  if (!Valid(sampleRate)) return 0;
  const double w = Warp(cutoffHz, sampleRate);
  int count = 0;
  for (int k = 0; k < order / 2; ++k) {
    const Complex p = Bilinear(w / PrototypePole(k, order));
    Write(Section{p, std::conj(p), 1.0, 1.0}, out[count++]);
  }
  if (order % 2 == 1) Write(Section{Bilinear(-w), 0.0, 1.0, 0.0}, out[count++]);
  Normalize(out, count, 0.5, 1.0);
  return count;
}

int DesignBandPass(int order, double sampleRate, double centreHz, double widthHz, Biquad* out) noexcept {
  if (!Valid(sampleRate)) return 0;
  const Band band = WarpBand(sampleRate, centreHz, widthHz);
  const int count = DesignBand(order, band, 0.0, out);
  Normalize(out, count, std::atan(std::sqrt(band.centreSquared)) / std::numbers::pi, 1.0);
  return count;
}

int DesignLowShelf(int order, double sampleRate, double cutoffHz, double gainDb, Biquad* out) noexcept {
  if (!Valid(sampleRate)) return 0;
  const double w = Warp(cutoffHz, sampleRate);
  const double rho = ShelfZeroRadius(order, gainDb);
  int count = 0;
  for (int k = 0; k < order / 2; ++k) {
    const Complex s = PrototypePole(k, order);
    const Complex p = Bilinear(w * s);
    const Complex z = Bilinear(w * rho * s);
    Write(Section{p, std::conj(p), z, std::conj(z)}, out[count++]);
  }
  if (order % 2 == 1) Write(Section{Bilinear(-w), 0.0, Bilinear(-w * rho), 0.0}, out[count++]);
  Normalize(out, count, 0.5, 1.0);
  return count;
}

int DesignHighShelf(int order, double sampleRate, double cutoffHz, double gainDb, Biquad* out) noexcept {
  if (!Valid(sampleRate)) return 0;
  const double w = Warp(cutoffHz, sampleRate);
  const double rho = ShelfZeroRadius(order, gainDb);
  int count = 0;
  for (int k = 0; k < order / 2; ++k) {
    const Complex s = PrototypePole(k, order);
    const Complex p = Bilinear(w / s);
    const Complex z = Bilinear(w / (rho * s));
    Write(Section{p, std::conj(p), z, std::conj(z)}, out[count++]);
  }
  if (order % 2 == 1) Write(Section{Bilinear(-w), 0.0, Bilinear(-w / rho), 0.0}, out[count++]);
  Normalize(out, count, 0.0, 1.0);
  return count;
}

int DesignBandShelf(int order, double sampleRate, double centreHz, double widthHz, double gainDb,
                    Biquad* out) noexcept {
  if (!Valid(sampleRate)) return 0;
  const Band band = WarpBand(sampleRate, centreHz, widthHz);
  const int count = DesignBand(order, band, ShelfZeroRadius(order, gainDb), out);
  Normalize(out, count, 0.0, 1.0);
  return count;
}

}  // namespace Dsp::Butterworth::detail
