#include "host/test_signal.h"

#include <cmath>
#include <numbers>
#include <random>

namespace vardel::host {

const std::vector<Resonance>& DemoResonances() {
  // A strong low tone, as the fundamental of an instrument, and narrow resonances above it: the
  // plug-in learns peaks between the multiples of the strongest one.
  static const std::vector<Resonance> resonances{{110.0, 0.25}, {1250.0, 0.08}, {2900.0, 0.06}, {4700.0, 0.05}};
  return resonances;
}

AudioData MakeResonantSignal(double sampleRate, double seconds, const std::vector<Resonance>& resonances,
                             unsigned seed) {
  AudioData audio;
  audio.sampleRate = sampleRate;
  const auto frames = static_cast<std::size_t>(seconds * sampleRate);
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 0.02);
  audio.channels.assign(2, std::vector<float>(frames));
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::size_t i = 0; i < frames; ++i) {
      double v = noise(rng);
      for (const Resonance& r : resonances)
        v += r.amplitude * std::sin(2.0 * std::numbers::pi * r.frequency * static_cast<double>(i) / sampleRate + 0.4 * static_cast<double>(c));
      audio.channels[c][i] = static_cast<float>(v);
    }
  }
  return audio;
}

}  // namespace vardel::host
