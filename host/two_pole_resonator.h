#pragma once
// A two-pole resonator: noise fed through it rings at one frequency, a few hertz wide, as a body or
// a room does. The synthesised inputs use it for the resonances the plug-in is meant to find.

#include <cmath>
#include <numbers>

namespace vardel::host {

struct TwoPoleResonator {
  // radius (just below 1) sets the width: about (1 - radius) x sampleRate / pi hertz.
  TwoPoleResonator(double hz, double radius, double inputGain, double sampleRate)
      : a1(2.0 * radius * std::cos(2.0 * std::numbers::pi * hz / sampleRate)), a2(-radius * radius), gain(inputGain) {}

  double Ring(double x) {
    const double y = gain * x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }

  double a1, a2, gain;
  double y1 = 0.0, y2 = 0.0;
};

}  // namespace vardel::host
