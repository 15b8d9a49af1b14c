#pragma once
// Moves audio between the host's buses (32- or 64-bit, in place or separate, with silence flags)
// and the two double-precision channel pairs the plug-in processes. Buffers are sized at set-up,
// so nothing here allocates on the audio thread.

#include <cstdint>
#include <vector>

#include "platform/vst3/vst3_abi.h"

namespace vardel::vst3 {

class BlockBridge {
public:
  static constexpr int32_t kChannels = 2;

  // Host thread, while no block runs.
  void Prepare(int32_t maxFrames);
  int32_t MaxFrames() const noexcept { return maxFrames_; }

  // Copies frames samples from offset of the host's input bus; channels flagged silent and
  // channels the bus lacks read as zeros. Returns the number of channels that carry audio.
  int32_t LoadInputs(const v3_audio_bus_buffers* bus, bool doubles, int32_t offset, int32_t frames) noexcept;
  // Zeroes the plug-in's output buffers for the next frames samples.
  void ClearOutputs(int32_t frames) noexcept;
  // Output buffers take the input buffers' samples (host bypass).
  void CopyInputsToOutputs(int32_t frames) noexcept;
  // Writes frames samples of the output buffers to offset of the host's output bus and returns a
  // bit per channel that holds anything other than zero.
  uint64_t StoreOutputs(v3_audio_bus_buffers* bus, bool doubles, int32_t offset, int32_t frames) const noexcept;
  // Writes zeros to frames samples from offset of every channel of the bus.
  static void SilenceBus(v3_audio_bus_buffers* bus, bool doubles, int32_t offset, int32_t frames) noexcept;

  double* const* Inputs() noexcept { return inputPointers_; }
  double* const* Outputs() noexcept { return outputPointers_; }

private:
  int32_t maxFrames_ = 0;
  std::vector<double> storage_;
  double* inputPointers_[kChannels] = {};
  double* outputPointers_[kChannels] = {};
};

// Number of usable channels of a bus: 0 when the bus or its channel table is missing.
int32_t UsableChannels(const v3_audio_bus_buffers* bus, bool doubles) noexcept;

}  // namespace vardel::vst3
