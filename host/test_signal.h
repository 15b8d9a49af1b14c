#pragma once
// Synthesised inputs: the demo's note with resonances between its harmonics, and noise with steady
// tones, the kind of material the plug-in is made for.

#include <vector>

#include "host/audio_file.h"

namespace vardel::host {

struct Resonance {
  double frequency;
  double amplitude;
};

// seconds of stereo audio at sampleRate: soft noise (fixed seed) plus a steady sine at each of
// the resonances, slightly different in the two channels.
AudioData MakeResonantSignal(double sampleRate, double seconds, const std::vector<Resonance>& resonances,
                             unsigned seed = 7);

// A sustained note as a recording gives it: a fundamental with its harmonics, a little noise, and
// narrow resonances (a body or a room ringing) that noise excites between the harmonics.
struct NoteSignal {
  double fundamental = 110.0;        // hertz
  double amplitude = 0.25;           // of the fundamental; harmonic n has 1/n of it
  int harmonics = 24;                // the fundamental included
  std::vector<double> resonances;    // hertz
  double resonanceAmplitude = 0.06;  // peak level of each resonance's ringing
  double noise = 0.002;              // standard deviation of the white noise
  double fadeInSeconds = 0.0;        // 0: the note is there at full level from the first sample
};

// The demo's input: A2 (110 Hz, off the analysis bins at every common rate) with resonances at 7.5,
// 15.5 and 31.5 times its fundamental.
NoteSignal DemoNote();

// seconds of the note at sampleRate, the same in every channel but for the noise.
AudioData MakeNoteSignal(double sampleRate, double seconds, const NoteSignal& note, int channels = 2,
                         unsigned seed = 7);

}  // namespace vardel::host
