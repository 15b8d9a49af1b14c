/*
 * Filters a block through a bell whose settings glide. Each sample, the parameters move by one
 * step, one biquad is designed from them, and that biquad serves every channel. The filter states
 * are copied into locals and written back at the end. While only the gain moves, the shape is
 * designed once per call and the amplitude is stepped by a constant factor. GlideBell picks the
 * two-channel or the one-channel kernel.
 */
#include "dsp/bell_glide.h"

#include <cmath>

#include "dsp/biquad_designs.h"

namespace vardel {
namespace {

// Indices into Dsp::Params, in the order the header gives for glide and step.
constexpr int kRate = 0, kCentre = 1, kGain = 2, kBandwidth = 3;

template <std::size_t kChannels>
void Run(Dsp::Params& glide, const Dsp::Params& step, int steps, double* const* channels,
         Dsp::DirectFormII* const* states) noexcept {
  // Only sample rate and bandwidth enter the shape; the centre never moves and the gain reaches
  // only the amplitude.
  const bool shapeMoves = step[kRate] != 0.0 || step[kBandwidth] != 0.0;
  PeakBiquadShape shape;
  if (!shapeMoves) shape = ShapePeakBiquad(glide[kRate], glide[kCentre], glide[kBandwidth]);
  // The first sample's amplitude exactly, then one factor per sample: over a whole glide the
  // product drifts from the power by a few parts in 1e13.
  double amplitude = std::pow(10.0, (glide[kGain] + step[kGain]) * 0.025);
  // Per-sample amplitude ratio. For example, a step of 0.01 dB gives 10^0.00025 ≈ 1.000576. The
  // amplitude starts at glide + step because the parameters advance before the first sample is
  // designed.
  const double factor = std::pow(10.0, step[kGain] * 0.025);
  double inverse = 1.0 / amplitude;
  const double inverseFactor = 1.0 / factor;

  double v1[kChannels], v2[kChannels];
  for (std::size_t c = 0; c < kChannels; ++c) {
    v1[c] = states[c]->getV1();
    v2[c] = states[c]->getV2();
  }
  // Order per sample: advance the parameters, design with the current amplitude, then step the
  // amplitude for the next sample.
  for (int n = 0; n < steps; ++n) {
    glide[kRate] += step[kRate];
    glide[kGain] += step[kGain];
    glide[kBandwidth] += step[kBandwidth];
    if (shapeMoves) shape = ShapePeakBiquad(glide[kRate], glide[kCentre], glide[kBandwidth]);
    const NormalisedBiquad s = PeakBiquadForAmplitude(shape, amplitude, inverse);
    amplitude *= factor;
    inverse *= inverseFactor;
    for (std::size_t c = 0; c < kChannels; ++c) {
      double& x = channels[c][n];
      const double w = x - s.a1 * v1[c] - s.a2 * v2[c];
      x = s.b0 * w + s.b1 * v1[c] + s.b2 * v2[c];
      v2[c] = v1[c];
      v1[c] = w;
    }
  }
  // Hands the running states back so the next block or path continues from them.
  for (std::size_t c = 0; c < kChannels; ++c) states[c]->setState(v1[c], v2[c]);
}

}  // namespace

void GlideBell(Dsp::Params& glide, const Dsp::Params& step, int steps, double* const* channels,
               Dsp::DirectFormII* const* states, std::size_t channelCount) noexcept {
  // Two or more channels take the two-channel kernel, which reads channels[0] and channels[1] and
  // states[0] and states[1]; fewer take the one-channel kernel.
  if (channelCount >= 2) Run<2>(glide, step, steps, channels, states);
  else Run<1>(glide, step, steps, channels, states);
}

}  // namespace vardel
