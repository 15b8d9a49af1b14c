/*
 * Sets up the half-band stages and scratch buffers that oversampling by 2, 4, 8 or 16 runs on. The
 * constructor gives each input channel an up stage and each output channel a down stage per rate,
 * each copying that rate's coefficients. It then sizes every buffer through
 * ResizeOversamplerBuffers. Every rate lookup goes through RateIndex, and buffers and stages are
 * slotted in opposite orders.
 */
#include "dsp/half_band_oversampler.h"

#include <algorithm>
#include <stdexcept>

namespace vardel {
namespace {

// Coefficients of the 2x, 4x, 8x and 16x stages. Each later stage works on a signal that the
// earlier ones have already band-limited, so it gets by with fewer coefficients.
const std::array<std::vector<double>, kOversamplerRateCount>& AllStageCoefficients() {
  // Built once, on the first call, and shared by every oversampler. C++ makes that first
  // initialisation thread-safe.
  static const std::array<std::vector<double>, kOversamplerRateCount> coefficients = {{
      {0.036681502163648017, 0.13654762463195794, 0.27463175937945444, 0.4231386174365671,
       0.5610986978791953, 0.6775400499741618, 0.769741833863227, 0.8398896248496389, 0.892260818003879,
       0.9315419599631839, 0.9620945483780842, 0.9878163707328959},
      {0.04189399199765617, 0.168903482439952, 0.39056077292116603, 0.7438957482684793},
      {0.05574868081130205, 0.24305119574153072, 0.646699131192682},
      {0.10717745346023573, 0.5309143535450456},
  }};
  return coefficients;
}

// The buffer, start and stage accessors and StageCoefficients all pass through here, so any rate
// other than 2, 4, 8 or 16 throws std::invalid_argument instead of indexing out of range.
std::size_t RateIndex(int rate) {  // 2 -> 0, 4 -> 1, 8 -> 2, 16 -> 3
  switch (rate) {
    case 2: return 0;
    case 4: return 1;
    case 8: return 2;
    case 16: return 3;
    default: throw std::invalid_argument("oversampling rate must be 2, 4, 8 or 16");
  }
}

}  // namespace

HalfBandStage::HalfBandStage(const std::vector<double>& stageCoefficients)
    : coefficients(stageCoefficients),
      state0(stageCoefficients.size(), 0.0),
      state1(stageCoefficients.size(), 0.0) {}

void HalfBandStage::ClearState() noexcept {
  std::fill(state0.begin(), state0.end(), 0.0);
  std::fill(state1.begin(), state1.end(), 0.0);
}

HalfBandOversampler::HalfBandOversampler(OversamplingFactor factor, bool blockProcessing,
                                         std::int32_t inputChannelCount, std::int32_t outputChannelCount)
    : blockProcessing_(blockProcessing),
      inputChannelCount_(std::max<std::int32_t>(inputChannelCount, 0)),
      outputChannelCount_(std::max<std::int32_t>(outputChannelCount, 0)) {
  for (std::size_t slot = 0; slot < kOversamplerRateCount; ++slot) {
    const std::vector<double>& coefficients = AllStageCoefficients()[slot];
    for (std::int32_t c = 0; c < inputChannelCount_; ++c) {
      upStages_[slot].push_back(std::make_unique<HalfBandStage>(coefficients));
    }
    for (std::int32_t c = 0; c < outputChannelCount_; ++c) {
      downStages_[slot].push_back(std::make_unique<HalfBandStage>(coefficients));
    }
  }
  // factor_ starts at kOversampleNone, so an out-of-range factor leaves the rate at 1. For
  // example, kOversample8x (3) gives 1 << 3 = 8.
  if (factor != factor_ && factor >= kOversampleNone && factor <= kOversample16x) {
    factor_ = factor;
    oversamplingRate_ = 1 << factor;
  }
  ResizeOversamplerBuffers(kOversamplerBlockFrames);
}

void HalfBandOversampler::ResizeOversamplerBuffers(std::int32_t blockFrames) {
  // Without block processing, each region holds one frame: rate samples. A negative blockFrames
  // counts as 0.
  const std::size_t frames = blockProcessing_ ? static_cast<std::size_t>(std::max<std::int32_t>(blockFrames, 0)) : 1;
  // Never negative: the constructor clamps them.
  const auto inputs = static_cast<std::size_t>(inputChannelCount_);
  const auto outputs = static_cast<std::size_t>(outputChannelCount_);
  for (int rate = 2; rate <= 16; rate *= 2) {
    const std::size_t slot = BufferSlot(rate);
    // At 16x with 512 frames, each channel's region is 8192 doubles, so the 16x buffer for two
    // channels holds 16384.
    const std::size_t region = static_cast<std::size_t>(rate) * frames;
    upBuffers_[slot].assign(region * inputs, 0.0);
    downBuffers_[slot].assign(region * outputs, 0.0);
    // Starts are rebuilt after assign, which may move the storage.
    upChannelStarts_[slot].clear();
    downChannelStarts_[slot].clear();
    for (std::size_t c = 0; c < inputs; ++c) {
      upChannelStarts_[slot].push_back(upBuffers_[slot].data() + c * region);
    }
    for (std::size_t c = 0; c < outputs; ++c) {
      downChannelStarts_[slot].push_back(downBuffers_[slot].data() + c * region);
    }
  }
  for (auto* stages : {&upStages_, &downStages_}) {
    for (auto& perRate : *stages) {
      for (auto& stage : perRate) stage->ClearState();
    }
  }
}

const std::vector<double>& HalfBandOversampler::StageCoefficients(int rate) {
  return AllStageCoefficients()[RateIndex(rate)];
}

// Rate 2 maps to slot 3 and rate 16 to slot 0, the reverse of StageSlot.
std::size_t HalfBandOversampler::BufferSlot(int rate) { return kOversamplerRateCount - 1 - RateIndex(rate); }

std::size_t HalfBandOversampler::StageSlot(int rate) { return RateIndex(rate); }

}  // namespace vardel
