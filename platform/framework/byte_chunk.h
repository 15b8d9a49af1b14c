#pragma once
// A growable array of bytes with a signed 32-bit size: the container for state chunks, preset slot
// data and the raw parameter block. Numbers are stored in the processor's byte order (little-endian
// on every supported target). Reads report failure as position -1 instead of reading past the end,
// because chunks come from hosts and files and may be damaged or truncated.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace vardel {

class IByteChunk {
public:
  IByteChunk() = default;

  // Appends size bytes; returns the new size. Refuses (returns the unchanged size) when the result
  // would not fit the signed 32-bit size.
  std::int32_t PutBytes(const void* data, std::int32_t size);

  template <typename T>
  std::int32_t Put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    return PutBytes(&value, static_cast<std::int32_t>(sizeof(T)));
  }

  // Copies size bytes from position start into out; returns start + size, or -1 when start is
  // negative or fewer than size bytes stand there (out is then left untouched).
  std::int32_t GetBytes(void* out, std::int32_t size, std::int32_t start) const noexcept;

  template <typename T>
  std::int32_t Get(T* out, std::int32_t start) const noexcept {
    static_assert(std::is_trivially_copyable_v<T>);
    return GetBytes(out, static_cast<std::int32_t>(sizeof(T)), start);
  }

  std::int32_t Size() const noexcept { return static_cast<std::int32_t>(bytes_.size()); }
  const std::uint8_t* GetData() const noexcept { return bytes_.data(); }
  std::uint8_t* GetData() noexcept { return bytes_.data(); }
  void Clear() noexcept { bytes_.clear(); }
  // New bytes are zero.
  void Resize(std::int32_t size);

  bool operator==(const IByteChunk& other) const = default;

private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vardel
