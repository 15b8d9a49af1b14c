/*
 * Implements the byte chunk's append, bounded read and resize on top of its byte vector.
 */
#include "platform/framework/byte_chunk.h"

#include <limits>

namespace vardel {

std::int32_t IByteChunk::PutBytes(const void* data, std::int32_t size) {
  // Summed in 64 bits so a size near the limit cannot wrap before the check; nothing is copied
  // from data when size is zero or negative.
  const std::int64_t newSize = static_cast<std::int64_t>(bytes_.size()) + size;
  if (size <= 0 || newSize > std::numeric_limits<std::int32_t>::max()) return Size();
  const auto* first = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), first, first + size);
  return Size();
}

std::int32_t IByteChunk::GetBytes(void* out, std::int32_t size, std::int32_t start) const noexcept {
  if (start < 0 || size < 0) return -1;
  const std::int64_t end = static_cast<std::int64_t>(start) + size;
  // A zero-length read at the very end succeeds and returns start.
  if (end > static_cast<std::int64_t>(bytes_.size())) return -1;
  if (size > 0) std::memcpy(out, bytes_.data() + start, static_cast<std::size_t>(size));
  return static_cast<std::int32_t>(end);
}

void IByteChunk::Resize(std::int32_t size) { bytes_.resize(size > 0 ? static_cast<std::size_t>(size) : 0u, 0); }

}  // namespace vardel
