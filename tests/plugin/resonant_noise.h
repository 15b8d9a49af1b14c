#pragma once
// Test material for learning: white noise through a few strong, narrow two-pole resonators at
// known frequencies, over a quiet noise floor, with a steady low tone that is the spectrum's
// strongest bin (peaks are searched between its multiples, so it must sit below the resonances).

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vardel::test {

class ResonantNoise {
public:
  // The default pole radius gives resonances a fraction of a hertz wide that take about a second
  // to ring up, so each one settles on a single bin of the analysis.
  ResonantNoise(double sampleRate, std::vector<double> resonanceHz, std::uint32_t seed,
                double toneHz = 150.0, double toneAmplitude = 0.2, double radius = 0.99998, double level = 6.0)
      : rate_(sampleRate), toneStep_(2.0 * kPi * toneHz / sampleRate), toneAmplitude_(toneAmplitude),
        random_(seed) {
    for (double hz : resonanceHz) {
      Resonator r;
      r.a1 = 2.0 * radius * std::cos(2.0 * kPi * hz / sampleRate);
      r.a2 = -radius * radius;
      r.gain = (1.0 - radius) * level;
      resonators_.push_back(r);
    }
  }

  double Next() {
    const double floor = noise_(random_) * 0.005;
    double out = floor + toneAmplitude_ * std::sin(tonePhase_);
    tonePhase_ = std::fmod(tonePhase_ + toneStep_, 2.0 * kPi);
    for (Resonator& r : resonators_) {
      const double y = r.gain * noise_(random_) + r.a1 * r.y1 + r.a2 * r.y2;
      r.y2 = r.y1;
      r.y1 = y;
      out += y;
    }
    return out;
  }

  void Fill(double* out, int frames) {
    for (int i = 0; i < frames; ++i) out[i] = Next();
  }

  double SampleRate() const { return rate_; }

private:
  static constexpr double kPi = 3.14159265358979323846;
  struct Resonator {
    double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
  };
  double rate_;
  double toneStep_;
  double toneAmplitude_;
  double tonePhase_ = 0.0;
  std::vector<Resonator> resonators_;
  std::mt19937 random_;
  std::normal_distribution<double> noise_{0.0, 1.0};
};

}  // namespace vardel::test
