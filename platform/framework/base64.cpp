/*
 * Converts bytes to and from base64 text with the standard alphabet. Encoding packs three bytes at
 * a time into a 24-bit group split into four 6-bit indices, padding a short tail with "=";
 * decoding looks each character up in a 256-entry table built at compile time and shifts its six
 * bits into an accumulator, emitting a byte whenever eight are available.
 */
#include "platform/framework/base64.h"

#include <array>

namespace vardel {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of every character of the alphabet; kNotInAlphabet for every other byte.
constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  // The zero fill of table{} would map every byte to 0, the value of 'A', so each entry is first
  // marked as outside the alphabet.
  for (auto& entry : table) entry = kNotInAlphabet;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}

constexpr auto kDecodeTable = MakeDecodeTable();

}  // namespace

std::int64_t Base64BufferSize(std::int64_t byteCount) noexcept {
  if (byteCount < 0) byteCount = 0;
  // For example 4 bytes need two groups: (4 + 2) / 3 * 4 + 1 = 9.
  return (byteCount + 2) / 3 * 4 + 1;
}

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One leftover byte 0xFF gives the group 0xFF0000 and the text "/w==".
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::size_t Base64DecodeBufferSize(std::size_t textLength) noexcept {
  // Split so that 3 * L cannot overflow.
  return textLength / 4 * 3 + textLength % 4 * 3 / 4;
}

std::size_t Base64Decode(std::string_view text, std::span<std::uint8_t> out) noexcept {
  std::size_t written = 0;
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (const char c : text) {
    if (written == out.size()) break;
    const std::uint8_t value = kDecodeTable[static_cast<unsigned char>(c)];
    if (value == kNotInAlphabet) break;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      // Bits older than the current byte drop out of the 32-bit word and are never read.
      out[written++] = static_cast<std::uint8_t>((bits >> bitCount) & 0xFF);
    }
  }
  return written;
}

}  // namespace vardel
