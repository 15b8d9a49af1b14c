#pragma once
// Conversion between UTF-8 and the fixed 128-unit UTF-16 strings of the VST3 interface.

#include <cstdint>
#include <string>
#include <string_view>

namespace vardel::vst3 {

// Writes text as UTF-16 into out (capacity units including the terminator), cutting it at a
// character boundary when it does not fit. Invalid UTF-8 bytes become U+FFFD.
void Utf8ToUtf16(std::string_view text, int16_t* out, std::size_t capacity);

// Reads a NUL-terminated UTF-16 string of at most capacity units. Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const int16_t* text, std::size_t capacity);

// Copies ASCII or UTF-8 text into a fixed char field, always NUL-terminated.
void CopyCString(std::string_view text, char* out, std::size_t capacity);

}  // namespace vardel::vst3
