/*
 * Copies audio between the host's bus buffers and the bridge's double-precision work buffers.
 * Prepare carves one vector into two input and two output channel arrays. For each slice a caller
 * runs LoadInputs, then ClearOutputs, then either the plug-in or CopyInputsToOutputs, then
 * StoreOutputs. Each of these works on frames samples at offset in the host's buffers but from
 * sample 0 of the work buffers. The templates pick the 32- or 64-bit channel table through
 * Channels<T>, and UsableChannels caps every count at 64, the width of the silence bitset.
 */
#include "platform/vst3/block_bridge.h"

#include <algorithm>
#include <cstring>

namespace vardel::vst3 {
namespace {

template <class T>
T* const* Channels(const v3_audio_bus_buffers* bus) noexcept;
template <>
float* const* Channels<float>(const v3_audio_bus_buffers* bus) noexcept { return bus->channel_buffers_32; }
template <>
double* const* Channels<double>(const v3_audio_bus_buffers* bus) noexcept { return bus->channel_buffers_64; }

template <class T>
int32_t Load(const v3_audio_bus_buffers* bus, double* const* dst, int32_t offset, int32_t frames) noexcept {
  int32_t loaded = 0;
  const int32_t channels = UsableChannels(bus, std::is_same_v<T, double>);
  for (int32_t c = 0; c < BlockBridge::kChannels; ++c) {
    const T* src = c < channels ? Channels<T>(bus)[c] : nullptr;
    // A channel flagged in the host's silence bitset is zeroed rather than read, so whatever lies
    // behind the flag never reaches the plug-in; the c < 64 test keeps the shift in range.
    const bool silent = c < 64 && (bus != nullptr) && ((bus->channel_silence_bitset >> c) & 1u);
    if (src == nullptr || silent) {
      std::fill_n(dst[c], frames, 0.0);
    } else {
      std::copy_n(src + offset, frames, dst[c]);
    }
    // loaded counts channels the bus has even when they are silent or null, so a mono bus gives 1
    // and a stereo one 2 whatever they hold.
    if (c < channels) ++loaded;
  }
  return loaded;
}

template <class T>
uint64_t Store(v3_audio_bus_buffers* bus, const double* const* src, int32_t offset, int32_t frames) noexcept {
  uint64_t audible = 0;
  const int32_t channels = UsableChannels(bus, std::is_same_v<T, double>);
  for (int32_t c = 0; c < channels; ++c) {
    T* dst = Channels<T>(bus)[c];
    if (dst == nullptr) continue;
    dst += offset;
    // Host channels beyond the bridge's two, such as channels 2 and 3 of a 4-channel bus, get
    // zeros and never an audible bit.
    if (c >= BlockBridge::kChannels) {
      std::fill_n(dst, frames, T(0));
      continue;
    }
    bool any = false;
    for (int32_t i = 0; i < frames; ++i) {
      const T v = static_cast<T>(src[c][i]);
      dst[i] = v;
      any = any || v != T(0);
    }
    // A bit is set only if a sample is nonzero after conversion to T, so a double too small for
    // float leaves the bit clear on a 32-bit bus.
    if (any) audible |= uint64_t{1} << c;
  }
  return audible;
}

template <class T>
void Silence(v3_audio_bus_buffers* bus, int32_t offset, int32_t frames) noexcept {
  const int32_t channels = UsableChannels(bus, std::is_same_v<T, double>);
  for (int32_t c = 0; c < channels; ++c) {
    if (T* dst = Channels<T>(bus)[c]) std::fill_n(dst + offset, frames, T(0));
  }
}

}  // namespace

int32_t UsableChannels(const v3_audio_bus_buffers* bus, bool doubles) noexcept {
  if (bus == nullptr || bus->num_channels <= 0) return 0;
  if (doubles ? bus->channel_buffers_64 == nullptr : bus->channel_buffers_32 == nullptr) return 0;
  return std::min(bus->num_channels, 64);
}

void BlockBridge::Prepare(int32_t maxFrames) {
  maxFrames_ = std::max(maxFrames, 1);
  // One allocation holds maxFrames_ samples for each of four channels, inputs first and outputs
  // after: maxFrames 512 gives 2048 doubles, input 1 at 512 and output 0 at 1024.
  storage_.assign(static_cast<std::size_t>(maxFrames_) * kChannels * 2, 0.0);
  const auto frames = static_cast<std::size_t>(maxFrames_);
  for (std::size_t c = 0; c < kChannels; ++c) {
    inputPointers_[c] = storage_.data() + c * frames;
    outputPointers_[c] = storage_.data() + (kChannels + c) * frames;
  }
}

int32_t BlockBridge::LoadInputs(const v3_audio_bus_buffers* bus, bool doubles, int32_t offset,
                                int32_t frames) noexcept {
  const int32_t loaded = doubles ? Load<double>(bus, inputPointers_, offset, frames)
                                 : Load<float>(bus, inputPointers_, offset, frames);
  return std::min(loaded, kChannels);
}

void BlockBridge::ClearOutputs(int32_t frames) noexcept {
  for (double* out : outputPointers_) std::fill_n(out, frames, 0.0);
}

void BlockBridge::CopyInputsToOutputs(int32_t frames) noexcept {
  for (int32_t c = 0; c < kChannels; ++c) std::copy_n(inputPointers_[c], frames, outputPointers_[c]);
}

uint64_t BlockBridge::StoreOutputs(v3_audio_bus_buffers* bus, bool doubles, int32_t offset,
                                   int32_t frames) const noexcept {
  return doubles ? Store<double>(bus, outputPointers_, offset, frames)
                 : Store<float>(bus, outputPointers_, offset, frames);
}

void BlockBridge::SilenceBus(v3_audio_bus_buffers* bus, bool doubles, int32_t offset, int32_t frames) noexcept {
  if (doubles) {
    Silence<double>(bus, offset, frames);
  } else {
    Silence<float>(bus, offset, frames);
  }
}

}  // namespace vardel::vst3
