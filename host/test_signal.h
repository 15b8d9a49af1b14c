#pragma once
// The demo input: a few seconds of noise with clear resonances, the kind of material the plug-in
// is made for.

#include <vector>

#include "host/audio_file.h"

namespace vardel::host {

struct Resonance {
  double frequency;
  double amplitude;
};

// The tones of the demo signal: the strongest first, then the resonances the plug-in should cut.
const std::vector<Resonance>& DemoResonances();

// seconds of stereo audio at sampleRate: soft noise (fixed seed) plus a steady sine at each of
// the resonances, slightly different in the two channels.
AudioData MakeResonantSignal(double sampleRate, double seconds, const std::vector<Resonance>& resonances,
                             unsigned seed = 7);

}  // namespace vardel::host
