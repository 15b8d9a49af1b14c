#pragma once
// How a host's block meets the block size prepared at set-up, the same for every format: a block
// without frames carries no audio and reaches no one, and a block longer than the prepared size
// is handed on in consecutive slices of that size. Hosts do send both (parameter flushes; a
// buffer size raised without a new set-up), and the audio thread may neither reset nor allocate
// to follow them. See PluginBase::ProcessAudioBlock.

#include <algorithm>
#include <cstdint>

namespace vardel {

// Calls slice(offset, length) for the consecutive slices of a block of frames samples, in order,
// each at most preparedFrames long. No call when the block has no frames or nothing is prepared.
template <class Slice>
void ForEachBlockSlice(std::int32_t frames, std::int32_t preparedFrames, Slice&& slice) noexcept {
  if (frames <= 0 || preparedFrames <= 0) return;
  // offset + length never passes frames, so the sum cannot overflow whatever the host sends.
  for (std::int32_t offset = 0; offset < frames;) {
    const std::int32_t length = std::min(preparedFrames, frames - offset);
    slice(offset, length);
    offset += length;
  }
}

}  // namespace vardel
