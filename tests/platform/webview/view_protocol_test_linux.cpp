/*
 * Tests the line protocol between host and view program. EncodeViewLine writes a verb and an
 * escaped payload as a single newline-ended line. DecodeViewLine gives the verb and payload back,
 * or nothing for a damaged line. ViewLineReader rebuilds lines from arbitrary chunks, holds at
 * most a set number of bytes of one line, and skips and counts lines longer than that.
 */
#include "platform/webview/view_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace vardel::webview {
namespace {

TEST(ViewProtocol, PayloadsSurviveTheLineWhateverTheyHold) {
  // The NUL payload is built with an explicit length of 10 so the byte after "nul" is kept. The
  // last payload is long and ends in its own newline.
  const std::string payloads[] = {"", "plain", "a\nb\r\nc", "back\\slash \\n not a newline", "\xC3\xA9t\xC3\xA9 \"q\"",
                                  std::string("nul\0inside", 10), std::string(100000, 'x') + "\n"};
  for (const std::string& payload : payloads) {
    const std::string line = EncodeViewLine("script", payload);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
    // The decoder is given the line without its terminating newline, as the reader hands lines
    // out.
    const auto decoded = DecodeViewLine(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->verb, "script");
    EXPECT_EQ(decoded->payload, payload);
  }
}

TEST(ViewProtocol, DamagedLinesDecodeToNothing) {
  // Refused in turn: empty, no verb, a capital letter, an unknown escape, a dangling backslash, a
  // raw carriage return and a dash in the verb.
  for (const char* line : {"", " payload", "Ready", "load bad\\q", "load ends in\\", "load raw\rreturn", "verb-with-dash x"})
    EXPECT_FALSE(DecodeViewLine(line).has_value()) << line;
  // A bare verb with no payload still decodes.
  EXPECT_EQ(DecodeViewLine("ready")->verb, "ready");
}

TEST(ViewLineReader, JoinsChunksAndSkipsAnOverlongLine) {
  // 16 is the largest line the reader holds.
  ViewLineReader reader(16);
  reader.Append("rea");
  EXPECT_FALSE(reader.NextLine().has_value());
  reader.Append("dy\nmessage 12");
  EXPECT_EQ(reader.NextLine(), "ready");
  EXPECT_FALSE(reader.NextLine().has_value());
  // "message 12" plus these 17 bytes is 27, already past 16, so the reader drops what it has and
  // skips to the next newline.
  reader.Append("34567890123456789");  // past the limit before its end arrives
  EXPECT_FALSE(reader.NextLine().has_value());
  reader.Append("still the same line\nloaded\n");
  EXPECT_EQ(reader.NextLine(), "loaded");
  EXPECT_EQ(reader.DroppedLineCount(), 1u);
  // The line is 28 bytes. Arriving whole does not exempt it from the limit.
  reader.Append("message 01234567890123456789\nready\n");  // too long, but whole in one chunk
  EXPECT_EQ(reader.NextLine(), "ready");
  EXPECT_EQ(reader.DroppedLineCount(), 2u);
}

}  // namespace
}  // namespace vardel::webview
