/*
 * Converts text between UTF-8 strings and NUL-terminated int16_t UTF-16 buffers of a given
 * capacity, and copies text into fixed char fields. Utf8ToUtf16 decodes one code point at a time
 * with DecodeUtf8 and writes it as one unit or a surrogate pair. Utf16ToUtf8 joins surrogate pairs
 * and encodes each code point with AppendUtf8. Malformed input becomes U+FFFD, and the buffer
 * writers cut text that does not fit while keeping room for the terminator.
 */
#include "platform/vst3/string128.h"

#include <algorithm>
#include <cstring>

namespace vardel::vst3 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i], advancing i; malformed sequences yield U+FFFD.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; }
  else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; }
  else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; }
  else return kReplacement;
  for (int k = 0; k < extra; ++k) {
    // A missing or non-continuation byte is not consumed, so the next call decodes it as a lead
    // byte.
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  // Rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it yields U+FFFD.
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void Utf8ToUtf16(std::string_view text, int16_t* out, std::size_t capacity) {
  if (capacity == 0) return;
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = DecodeUtf8(text, i);
    if (cp < 0x10000) {
      // One unit stays free for the terminator, so capacity 4 holds at most 3 units. A pair that
      // does not fit stops the loop rather than being split.
      if (used + 1 >= capacity) break;
      out[used++] = static_cast<int16_t>(cp);
    } else {
      if (used + 2 >= capacity) break;
      // For example, U+1F600 gives v = 0xF600, high 0xD83D and low 0xDE00.
      const char32_t v = cp - 0x10000;
      out[used++] = static_cast<int16_t>(0xD800 + (v >> 10));
      out[used++] = static_cast<int16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  out[used] = 0;
}

std::string Utf16ToUtf8(const int16_t* text, std::size_t capacity) {
  std::string out;
  for (std::size_t i = 0; i < capacity && text[i] != 0; ++i) {
    const char32_t unit = static_cast<uint16_t>(text[i]);
    // A high surrogate in the last unit within capacity has no partner to read, so it becomes
    // U+FFFD.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < capacity) {
      const char32_t low = static_cast<uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
        ++i;
        continue;
      }
    }
    AppendUtf8(unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit, out);
  }
  return out;
}

void CopyCString(std::string_view text, char* out, std::size_t capacity) {
  if (capacity == 0) return;
  // With capacity 1 nothing is copied. The memset then clears the whole rest of the field.
  const std::size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(out, text.data(), n);
  std::memset(out + n, 0, capacity - n);
}

}  // namespace vardel::vst3
