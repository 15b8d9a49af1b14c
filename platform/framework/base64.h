#pragma once
// Base64 as the page protocol uses it: the standard alphabet, "=" padding, no line breaks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vardel {

// Size of the zero-filled buffer that holds the base64 text of `byteCount` bytes plus its
// terminating zero: 4 * ceil(n / 3) + 1. The page protocol passes this size, not n. A negative
// count is taken as 0.
std::int64_t Base64BufferSize(std::int64_t byteCount) noexcept;

// The base64 text of `bytes`, 4 * ceil(n / 3) characters.
std::string Base64Encode(std::span<const std::uint8_t> bytes);

// floor(3 * L / 4): the buffer a text of L characters is decoded into. With padding this counts
// the zero bytes the padding stands for as well.
std::size_t Base64DecodeBufferSize(std::size_t textLength) noexcept;

// Decodes from the first character of `text`, stopping at the first character outside the
// alphabet ("=" included) or when `out` is full. Returns the number of bytes written; the rest
// of `out` is left as it was.
std::size_t Base64Decode(std::string_view text, std::span<std::uint8_t> out) noexcept;

}  // namespace vardel
