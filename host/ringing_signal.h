#pragma once
// A signal for watching the editor at work: a low tone (the spectrum's strongest bin, below the
// resonances, as on a real instrument) and noise that rings in three resonances a few hertz wide,
// over a quiet floor, so that both the spectrum and the cuts the plug-in learns are plain to see.
// Played endlessly, one sample at a time.

#include <cmath>
#include <random>
#include <vector>

namespace vardel::host {

class RingingSignal {
public:
  explicit RingingSignal(double sampleRate) : toneStep_(2.0 * kPi * 110.0 / sampleRate) {
    for (double hz : {700.0, 2500.0, 6000.0}) {
      constexpr double kRadius = 0.9993;
      resonators_.push_back({2.0 * kRadius * std::cos(2.0 * kPi * hz / sampleRate), -kRadius * kRadius,
                             (1.0 - kRadius) * 4.0, 0.0, 0.0});
    }
  }

  double Next() {
    double out = 0.02 * noise_(random_) + 0.3 * std::sin(phase_);
    phase_ = std::fmod(phase_ + toneStep_, 2.0 * kPi);
    for (Resonator& r : resonators_) {
      const double y = r.gain * noise_(random_) + r.a1 * r.y1 + r.a2 * r.y2;
      r.y2 = r.y1;
      r.y1 = y;
      out += y;
    }
    return out;
  }

private:
  static constexpr double kPi = 3.14159265358979323846;
  struct Resonator {
    double a1, a2, gain, y1, y2;
  };
  double toneStep_;
  std::vector<Resonator> resonators_;
  std::mt19937 random_{20261212};
  std::normal_distribution<double> noise_{0.0, 1.0};
  double phase_ = 0.0;
};

}  // namespace vardel::host
