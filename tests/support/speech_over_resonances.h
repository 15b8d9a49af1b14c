#pragma once
// Speech-like test material over a resonant room: syllables of a gliding voice (a pulse train at
// 100 to 220 Hz through three moving formants), short hissing consonants and pauses, over noise
// that rings at a few narrow resonances. Its spectrum changes from one analysis to the next, so
// the peak list that learning builds grows, shrinks and reorders as it would on a real track.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vardel::test {

class SpeechOverResonances {
public:
  // roomLevel scales the ringing of the resonances against the voice.
  SpeechOverResonances(double sampleRate, std::vector<double> resonanceHz, std::uint32_t seed, double roomLevel = 6.0)
      : rate_(sampleRate), random_(seed) {
    for (double hz : resonanceHz) rooms_.push_back(Resonator::With(hz, 0.3, roomLevel, sampleRate));
    NextSyllable();
  }

  double Next() {
    if (--syllableLeft_ <= 0) NextSyllable();
    const double t = 1.0 - static_cast<double>(syllableLeft_) / syllableLength_;  // 0..1 through it
    const double envelope = std::sin(3.14159265358979323846 * t);

    double voice = 0.0;
    if (kind_ == Kind::kVoiced) {
      const double f0 = f0Start_ + (f0End_ - f0Start_) * t;
      phase_ += f0 / rate_;
      const double pulse = phase_ >= 1.0 ? 1.0 : 0.0;
      if (phase_ >= 1.0) phase_ -= 1.0;
      for (Resonator& f : formants_) voice += f.Step(pulse);
      voice *= 0.5 * envelope;
    } else if (kind_ == Kind::kHiss) {
      const double n = noise_(random_);
      voice = 0.05 * envelope * (n - lastHiss_);  // a first difference: the energy sits high
      lastHiss_ = n;
    }

    double room = 0.002 * noise_(random_);
    for (Resonator& r : rooms_) room += r.Step(noise_(random_));
    return voice + room;
  }

  void Fill(double* out, int frames) {
    for (int i = 0; i < frames; ++i) out[i] = Next();
  }

private:
  enum class Kind { kVoiced, kHiss, kPause };

  struct Resonator {
    double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
    static Resonator With(double hz, double bandwidthHz, double gain, double rate) {
      const double r = std::exp(-3.14159265358979323846 * bandwidthHz / rate);
      Resonator x;
      x.a1 = 2 * r * std::cos(2 * 3.14159265358979323846 * hz / rate);
      x.a2 = -r * r;
      x.gain = gain * (1 - r);
      return x;
    }
    double Step(double x) {
      const double y = gain * x + a1 * y1 + a2 * y2;
      y2 = y1;
      y1 = y;
      return y;
    }
  };

  void NextSyllable() {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double pick = u(random_);
    kind_ = pick < 0.7 ? Kind::kVoiced : (pick < 0.85 ? Kind::kHiss : Kind::kPause);
    syllableLength_ = static_cast<int>(rate_ * (0.08 + 0.22 * u(random_)));
    syllableLeft_ = syllableLength_;
    f0Start_ = 100 + 120 * u(random_);
    f0End_ = f0Start_ * (0.8 + 0.4 * u(random_));
    const double f1 = 300 + 500 * u(random_), f2 = 900 + 1300 * u(random_), f3 = 2400 + 600 * u(random_);
    formants_ = {Resonator::With(f1, 80, 1.0, rate_), Resonator::With(f2, 110, 0.6, rate_),
                 Resonator::With(f3, 150, 0.3, rate_)};
  }

  double rate_;
  std::mt19937 random_;
  std::normal_distribution<double> noise_{0.0, 1.0};
  std::vector<Resonator> rooms_;
  std::vector<Resonator> formants_;
  Kind kind_ = Kind::kPause;
  int syllableLength_ = 1;
  int syllableLeft_ = 0;
  double f0Start_ = 120, f0End_ = 120, phase_ = 0, lastHiss_ = 0;
};

}  // namespace vardel::test
