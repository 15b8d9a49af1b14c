/*
 * Builds synthetic test input in memory. MakeResonantSignal sums steady sines over soft noise in
 * two channels. MakeNoteSignal adds a harmonic tone, noise-driven two-pole resonances and a little
 * white noise, with an optional raised-cosine fade-in. Both draw from an mt19937 seeded by the
 * caller, so the same arguments give the same samples.
 */
#include "host/test_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "host/two_pole_resonator.h"

namespace vardel::host {

AudioData MakeResonantSignal(double sampleRate, double seconds, const std::vector<Resonance>& resonances,
                             unsigned seed) {
  AudioData audio;
  audio.sampleRate = sampleRate;
  // The frame count is truncated: 1.5 s at 44.1 kHz gives 66150 frames.
  const auto frames = static_cast<std::size_t>(seconds * sampleRate);
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 0.02);
  audio.channels.assign(2, std::vector<float>(frames));
  // The channel loop is outermost, so channel 0 takes all of its noise draws before channel 1. The
  // two channels get different noise.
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

NoteSignal DemoNote() {
  NoteSignal note;
  note.fundamental = 110.0;
  // Each resonance falls midway between two harmonics: 825, 1705 and 3465 Hz lie between harmonics
  // 7/8, 15/16 and 31/32.
  note.resonances = {7.5 * 110.0, 15.5 * 110.0, 31.5 * 110.0};
  return note;
}

AudioData MakeNoteSignal(double sampleRate, double seconds, const NoteSignal& note, int channels, unsigned seed) {
  AudioData audio;
  audio.sampleRate = sampleRate;
  const auto frames = static_cast<std::size_t>(seconds * sampleRate);
  // A channel count below 1 still gives one channel.
  audio.channels.assign(static_cast<std::size_t>(std::max(channels, 1)), std::vector<float>(frames));

  // Each resonance is a two-pole resonator a few hertz wide, driven by white noise and scaled so
  // that its ringing peaks at about resonanceAmplitude (its RMS times the square root of 2).
  constexpr double kBandwidthHz = 3.0;
  // This radius gives a bandwidth of about 3 Hz: at 48 kHz it is 1 − π·3/48000, about 0.999804.
  const double radius = 1.0 - std::numbers::pi * kBandwidthHz / sampleRate;
  std::vector<TwoPoleResonator> resonators;
  for (double hz : note.resonances) {
    const double c = std::cos(2.0 * std::numbers::pi * hz / sampleRate);
    const double r2 = radius * radius;
    // This is the output variance of the resonator for unit-variance input, with a1 = 2rc and a2 =
    // −r². Dividing by sqrt(2·variance) makes the RMS equal resonanceAmplitude/√2.
    const double variance = (1.0 + r2) / ((1.0 - r2) * ((1.0 + r2) * (1.0 + r2) - 4.0 * r2 * c * c));
    resonators.emplace_back(hz, radius, note.resonanceAmplitude / std::sqrt(2.0 * variance), sampleRate);
  }

  std::mt19937 rng(seed);
  std::normal_distribution<double> white(0.0, 1.0);
  const double step = 2.0 * std::numbers::pi * note.fundamental / sampleRate;
  const double fadeFrames = note.fadeInSeconds * sampleRate;
  for (std::size_t i = 0; i < frames; ++i) {
    // The phase is computed from the frame index rather than accumulated, so rounding error does
    // not build up over a long signal.
    const double phase = step * static_cast<double>(i);
    double tone = 0.0;
    // Harmonics stop below Nyquist: a 1000 Hz fundamental at 44.1 kHz stops at n = 22, since 23000
    // Hz is not below 22050.
    for (int n = 1; n <= note.harmonics && n * note.fundamental < 0.5 * sampleRate; ++n)
      tone += (note.amplitude / n) * std::sin(n * phase);
    double ringing = 0.0;
    // The ringing is computed once per frame and shared by every channel. The per-channel noise is
    // drawn afterwards from the same generator.
    for (TwoPoleResonator& r : resonators) ringing += r.Ring(white(rng));
    const double t = static_cast<double>(i);
    // The raised cosine rises from 0 to 1 over fadeFrames. With a zero fade time, fadeFrames is 0
    // and every frame gets a fade of 1.
    const double fade = t < fadeFrames ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / fadeFrames) : 1.0;
    for (auto& channel : audio.channels)
      channel[i] = static_cast<float>(fade * (tone + ringing + note.noise * white(rng)));
  }
  return audio;
}

}  // namespace vardel::host
