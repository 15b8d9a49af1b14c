#pragma once
// Conversion between UTF-8 and the fixed 128-unit UTF-16 strings of the VST3 interface.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vardel::vst3 {

// Writes text as UTF-16 into out (capacity units including the terminator), cutting it at a
// character boundary when it does not fit. Invalid UTF-8 bytes become U+FFFD.
void Utf8ToUtf16(std::string_view text, int16_t* out, std::size_t capacity);

// The same into a UTF-16 array, whose size is its capacity.
template <std::size_t N>
void Utf8ToUtf16(std::string_view text, int16_t (&out)[N]) {
  Utf8ToUtf16(text, out, N);
}

// The units of the interface's fixed strings. One passed as a function parameter reaches the callee
// as a pointer (the array type decays), which has to name the size itself.
inline constexpr std::size_t kString128Units = 128;


// Reads a NUL-terminated UTF-16 string of at most capacity units. Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const int16_t* text, std::size_t capacity);

// The same from a UTF-16 array, whose size is its capacity.
template <std::size_t N>
std::string Utf16ToUtf8(const int16_t (&text)[N]) {
  return Utf16ToUtf8(text, N);
}

// Copies ASCII or UTF-8 text into a fixed char field, always NUL-terminated.
void CopyCString(std::string_view text, char* out, std::size_t capacity);

}  // namespace vardel::vst3
