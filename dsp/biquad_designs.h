#pragma once
// Second-order designs from the Audio EQ Cookbook. Each hands the unnormalised coefficients
// (a0, a1, a2, b0, b1, b2) to the section's setter, which divides by a0.
//
// The bell and the two shelves run once per sample while a band glides, so they use
// ParabolicSine for sine and cosine and FastSquareRoot for their roots: no trigonometric call
// and no square root. The other designs use the exact functions.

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
// The bell. A frequency above Nyquist is wrapped once before the approximations.
void DesignPeakBiquad(Dsp::Biquad& coefficients, double sampleRate, double centreHz, double gainDb,
                      double bandwidthOctaves) noexcept;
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
