#pragma once
// Second-order designs from the Audio EQ Cookbook. Each hands the unnormalised coefficients
// (a0, a1, a2, b0, b1, b2) to the section's setter, which divides by a0.
//
// The designs run once per sample while a band glides. The two shelves therefore use
// ParabolicSine for sine and cosine and FastSquareRoot for their roots: broad curves whose corner
// may move a little. The bell, which must sit on a resonance a few hundredths of an octave wide,
// and the other designs use the exact functions.

#include "platform/filters/biquad.h"

namespace vardel {

void DesignLowPassBiquad(Dsp::Biquad& coefficients, double sampleRate, double cutoffHz, double q) noexcept;
void DesignHighPassBiquad(Dsp::Biquad& coefficients, double sampleRate, double cutoffHz, double q) noexcept;
// Constant 0 dB peak gain.
void DesignBandPassBiquad(Dsp::Biquad& coefficients, double sampleRate, double centreHz,
                          double bandwidthOctaves) noexcept;
void DesignBandStopBiquad(Dsp::Biquad& coefficients, double sampleRate, double centreHz,
                          double bandwidthOctaves) noexcept;
void DesignLowShelfBiquad(Dsp::Biquad& coefficients, double sampleRate, double cornerHz, double gainDb,
                          double slope) noexcept;
void DesignHighShelfBiquad(Dsp::Biquad& coefficients, double sampleRate, double cornerHz, double gainDb,
                           double slope) noexcept;
// The bell: its deepest (or highest) point is at centreHz.
void DesignPeakBiquad(Dsp::Biquad& coefficients, double sampleRate, double centreHz, double gainDb,
                      double bandwidthOctaves) noexcept;

// The bell in two parts, for a caller that designs it once per sample while only its gain moves:
// what its frequency and bandwidth give (computed once), then the coefficients for a gain.
struct PeakBiquadShape {
  double alpha = 0.0;       // the cookbook's alpha at the bell's (possibly narrowed) bandwidth
  double cosine = 1.0;      // cos(w0)
  bool passThrough = true;  // a bell that cannot cut anything (0 Hz, Nyquist and beyond)
};
PeakBiquadShape ShapePeakBiquad(double sampleRate, double centreHz, double bandwidthOctaves) noexcept;
// The shape's coefficients for the amplitude A = 10^(gainDb / 40), given as A and 1 / A, already
// divided by a0: what a section's setter stores. a0 itself is not needed to filter.
struct NormalisedBiquad {
  double a1, a2, b0, b1, b2;
};
inline NormalisedBiquad PeakBiquadForAmplitude(const PeakBiquadShape& shape, double amplitude,
                                               double inverseAmplitude) noexcept {
  if (shape.passThrough) return {0.0, 0.0, 1.0, 0.0, 0.0};
  const double damping = shape.alpha * inverseAmplitude, boost = shape.alpha * amplitude;
  const double r = 1.0 / (1.0 + damping);
  const double a1 = -2.0 * shape.cosine * r;
  return {a1, (1.0 - damping) * r, (1.0 + boost) * r, a1, (1.0 - boost) * r};
}
void DesignAllPassBiquad(Dsp::Biquad& coefficients, double sampleRate, double frequencyHz, double q) noexcept;
// Band-pass whose peak gain is the bandwidth in octaves (the cookbook's constant-skirt form).
void DesignSkirtBandPassBiquad(Dsp::Biquad& coefficients, double sampleRate, double centreHz,
                               double bandwidthOctaves) noexcept;
// High shelf already divided by a0, for code whose recursion adds its feedback terms
// (y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2): the feedback values are handed over negated. Run
// through this library's own sections it does not give a high shelf.
void DesignNormalizedHighShelfBiquad(Dsp::Biquad& coefficients, double sampleRate, double cornerHz,
                                     double gainDb, double slope) noexcept;

}  // namespace vardel
