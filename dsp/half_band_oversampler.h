#pragma once
// Cascaded half-band stages for up-sampling a block by 2, 4, 8 or 16 and bringing it down again.
//
// Holds, per input channel, one 2x up-sampling stage for each of the four rates, per output channel
// the matching down-sampling stages, and one buffer per rate and direction with a region per
// channel. All four rates are always sized, whatever factor is in use, so switching the factor
// never allocates.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vardel {

// The rate is 2^factor.
enum OversamplingFactor : std::int32_t {
  kOversampleNone = 0,
  kOversample2x = 1,
  kOversample4x = 2,
  kOversample8x = 3,
  kOversample16x = 4,
};

inline constexpr std::int32_t kOversamplerBlockFrames = 512;  // block length sized for at construction
inline constexpr std::size_t kOversamplerRateCount = 4;       // the 2x, 4x, 8x and 16x rates

// One half-band filter: its coefficients and two state arrays of the same length.
struct HalfBandStage {
  explicit HalfBandStage(const std::vector<double>& coefficients);
  void ClearState() noexcept;

  std::vector<double> coefficients;
  std::vector<double> state0;
  std::vector<double> state1;
};

class HalfBandOversampler {
public:
  HalfBandOversampler(OversamplingFactor factor, bool blockProcessing, std::int32_t inputChannelCount,
                      std::int32_t outputChannelCount);

  // Sizes and lays out every buffer for blocks of blockFrames (1 frame without block processing)
  // and clears every stage's state.
  void ResizeOversamplerBuffers(std::int32_t blockFrames);

  OversamplingFactor Factor() const noexcept { return factor_; }
  std::int32_t OversamplingRate() const noexcept { return oversamplingRate_; }
  bool BlockProcessing() const noexcept { return blockProcessing_; }
  std::int32_t InputChannelCount() const noexcept { return inputChannelCount_; }
  std::int32_t OutputChannelCount() const noexcept { return outputChannelCount_; }

  // By rate (2, 4, 8 or 16): the buffer, each channel's start in it, and each channel's stage.
  const std::vector<double>& UpBuffer(int rate) const { return upBuffers_[BufferSlot(rate)]; }
  const std::vector<double>& DownBuffer(int rate) const { return downBuffers_[BufferSlot(rate)]; }
  const std::vector<double*>& UpChannelStarts(int rate) const { return upChannelStarts_[BufferSlot(rate)]; }
  const std::vector<double*>& DownChannelStarts(int rate) const { return downChannelStarts_[BufferSlot(rate)]; }
  const std::vector<std::unique_ptr<HalfBandStage>>& UpStages(int rate) const { return upStages_[StageSlot(rate)]; }
  const std::vector<std::unique_ptr<HalfBandStage>>& DownStages(int rate) const {
    return downStages_[StageSlot(rate)];
  }

  // The coefficients of the stage that doubles to (or halves from) the given rate.
  static const std::vector<double>& StageCoefficients(int rate);

private:
  template <typename T>
  using PerRate = std::array<T, kOversamplerRateCount>;

  // Buffers run from the highest rate down (16x first), stages from the lowest up (2x first).
  static std::size_t BufferSlot(int rate);
  static std::size_t StageSlot(int rate);

  OversamplingFactor factor_ = kOversampleNone;
  std::int32_t oversamplingRate_ = 1;
  bool blockProcessing_;
  std::int32_t inputChannelCount_;
  std::int32_t outputChannelCount_;
  PerRate<std::vector<double>> upBuffers_;
  PerRate<std::vector<double>> downBuffers_;
  PerRate<std::vector<double*>> upChannelStarts_;
  PerRate<std::vector<double*>> downChannelStarts_;
  PerRate<std::vector<std::unique_ptr<HalfBandStage>>> upStages_;
  PerRate<std::vector<std::unique_ptr<HalfBandStage>>> downStages_;
};

}  // namespace vardel
