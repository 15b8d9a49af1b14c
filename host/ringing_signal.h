#pragma once
// A signal for watching the editor at work: a harmonic tone, whose fundamental is the spectrum's
// strongest bin as on a real instrument, and noise that rings in three resonances a few hertz
// wide between the tone's harmonics, over a quiet floor. The plug-in spares the fundamental and
// its multiples and cuts the narrow peaks between them, so both the spectrum and the cuts it
// learns are plain to see. Made for 44.1 and 48 kHz; played endlessly, one sample at a time.

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "host/two_pole_resonator.h"

namespace vardel::host {

class RingingSignal {
public:
  // The fundamental lies on bin 19 of the plug-in's 8192-point analysis (111.3 Hz at 48 kHz), so
  // every harmonic lies exactly on a multiple of it.
  static constexpr double kFundamentalBin = 19.0;
  static constexpr int kHarmonics = 12;
  // Each between two harmonics (at 48 kHz 6.5, 22.5 and 53.4 times the fundamental).
  static constexpr std::array<double, 3> kResonanceHz = {720.0, 2500.0, 5950.0};

  explicit RingingSignal(double sampleRate)
      : fundamentalHz_(kFundamentalBin * sampleRate / 8192.0),
        toneStep_(2.0 * kPi * fundamentalHz_ / sampleRate),
        fadeInStep_(1.0 / (kOvertoneFadeInSeconds * sampleRate)) {
    constexpr double kRadius = 0.9993;
    for (double hz : kResonanceHz) resonators_.emplace_back(hz, kRadius, (1.0 - kRadius) * 1.2, sampleRate);
  }

  double FundamentalHz() const { return fundamentalHz_; }

  double Next() {
    // Harmonic n at 1/n² of the fundamental's level.
    double overtones = 0.0;
    for (int n = 2; n <= kHarmonics; ++n) overtones += (0.5 / (n * n)) * std::sin(n * phase_);
    if (fadeIn_ < 1.0) {
      overtones *= 0.5 - 0.5 * std::cos(kPi * fadeIn_);
      fadeIn_ = std::min(1.0, fadeIn_ + fadeInStep_);
    }
    double out = 0.02 * noise_(random_) + 0.5 * std::sin(phase_) + overtones;
    phase_ = std::fmod(phase_ + toneStep_, 2.0 * kPi);
    for (TwoPoleResonator& r : resonators_) out += r.Ring(noise_(random_));
    return out;
  }

private:
  static constexpr double kPi = 3.14159265358979323846;
  // The overtones swell in over longer than the analysis window, as a bowed or blown note's do.
  // The fundamental starts at once, so it is the strongest bin from the first spectrum on and the
  // resonances are all found alike.
  static constexpr double kOvertoneFadeInSeconds = 0.5;
  double fundamentalHz_;
  double toneStep_;
  double fadeInStep_;
  double fadeIn_ = 0.0;
  std::vector<TwoPoleResonator> resonators_;
  std::mt19937 random_{20261212};
  std::normal_distribution<double> noise_{0.0, 1.0};
  double phase_ = 0.0;
};

}  // namespace vardel::host
