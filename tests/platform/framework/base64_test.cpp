/*
 * Tests Base64Encode against fixed encodings and Base64BufferSize, which is the encoded length
 * plus one. It also tests Base64Decode into a caller's span, which stops at padding, at a
 * character outside the alphabet or at the span's end, and round trips of random bytes.
 */
#include "platform/framework/base64.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vardel {
namespace {

// This is a view of the text's bytes with no copy, so the string must outlive the span.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Base64, EncodesSmallInputsWithTheBufferSizeThePageIsToldAbout) {
  struct Case {
    std::string data;
    std::string text;
    std::int64_t bufferSize;
  };
  const Case cases[] = {
      {"", "", 1},
      {"M", "TQ==", 5},
      {"Ma", "TWE=", 5},
      {"Man", "TWFu", 5},
      {"Empty", "RW1wdHk=", 9},
      {std::string("\xff\xfe\x00", 3), "//4A", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Base64Encode(Bytes(c.data)), c.text);
    // There are 4 characters per started group of 3 bytes, plus one. For example, 5 bytes give 8
    // characters and a buffer size of 9.
    EXPECT_EQ(Base64BufferSize(static_cast<std::int64_t>(c.data.size())), c.bufferSize);
  }
  // A negative count is treated like zero.
  EXPECT_EQ(Base64BufferSize(-3), 1);
}

TEST(Base64, DecodesUntilTheFirstCharacterOutsideTheAlphabetOrAFullBuffer) {
  struct Case {
    std::string text;
    std::size_t bufferSize;
    std::size_t written;
    std::string bytes;
  };
  const Case cases[] = {
      {"RW1wdHk=", 6, 5, "Empty"},          // padding stops the decoding; the sixth byte stays zero
      {"TWFu", 3, 3, "Man"},
      {"TWFu", 2, 2, "Ma"},                 // cut at the buffer's end
      {"TW?u", 3, 1, "M"},                  // stops at a character outside the alphabet
      {"", 0, 0, ""},
      {"T", 0, 0, ""},
      {"//4A", 3, 3, std::string("\xff\xfe\x00", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The decode size is the text length times 3/4, rounded down, with padding included. So 8
    // characters give 6, although only 5 bytes decode.
    EXPECT_EQ(Base64DecodeBufferSize(c.text.size()), c.text.size() * 3 / 4);
    // The spare byte past the span, together with the zero check below, shows that nothing is
    // written past the reported count.
    std::vector<std::uint8_t> out(c.bufferSize + 1, 0);
    const std::size_t written = Base64Decode(c.text, std::span(out).first(c.bufferSize));
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written)), c.bytes);
    for (std::size_t i = written; i < out.size(); ++i) EXPECT_EQ(out[i], 0) << i;
  }
}

TEST(Base64, RoundTripsRandomBytes) {
  // The seed is fixed and printed so that a failing run can be repeated.
  const unsigned seed = 20261212;
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  for (std::size_t n = 0; n < 64; ++n) {
    std::vector<std::uint8_t> data(n);
    for (auto& b : data) b = static_cast<std::uint8_t>(random());
    const std::string text = Base64Encode(data);
    ASSERT_EQ(static_cast<std::int64_t>(text.size()) + 1, Base64BufferSize(static_cast<std::int64_t>(n)));
    std::vector<std::uint8_t> back(Base64DecodeBufferSize(text.size()), 0);
    ASSERT_EQ(Base64Decode(text, back), n);
    // Padding can make the decode buffer up to two bytes longer than n, so it is trimmed before
    // the comparison.
    back.resize(n);
    EXPECT_EQ(back, data) << "n = " << n;
  }
}

}  // namespace
}  // namespace vardel
