/*
 * Tests IByteChunk as a growable byte buffer. Put appends a value's bytes and returns the new
 * size. Get and GetBytes copy from an offset and return the offset after the read, or -1. Resize
 * and Clear change the size.
 */
#include "platform/framework/byte_chunk.h"

#include <gtest/gtest.h>

namespace vardel {
namespace {

TEST(IByteChunk, AppendsAndReadsNumbersInProcessorOrder) {
  IByteChunk chunk;
  EXPECT_EQ(chunk.Put(std::int32_t{0x01020304}), 4);
  // 4 bytes of int32 plus 8 bytes of double make 12.
  EXPECT_EQ(chunk.Put(2.5), 12);
  EXPECT_EQ(chunk.GetData()[0], 0x04);  // little-endian targets only

  std::int32_t i = 0;
  double d = 0.0;
  // Each Get returns the offset just past what it read, ready for the next read.
  EXPECT_EQ(chunk.Get(&i, 0), 4);
  EXPECT_EQ(i, 0x01020304);
  EXPECT_EQ(chunk.Get(&d, 4), 12);
  EXPECT_EQ(d, 2.5);
}

TEST(IByteChunk, ReadsThatWouldRunPastTheEndFailWithoutTouchingTheTarget) {
  IByteChunk chunk;
  chunk.Put(std::int32_t{7});
  struct Case {
    std::int32_t start;
    std::int32_t size;
  };
  // Each case starts before 0 or ends past the 4 stored bytes. A start near INT32_MAX makes start
  // plus size overflow int32, and that read must fail too.
  for (const Case c : {Case{-1, 4}, Case{1, 4}, Case{4, 1}, Case{0, 8}, Case{0x7FFFFFFF, 4}}) {
    std::uint8_t target[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(chunk.GetBytes(target, c.size, c.start), -1) << c.start << "+" << c.size;
    EXPECT_EQ(target[0], 0xAA);
  }
  EXPECT_EQ(chunk.GetBytes(nullptr, 0, 4), 4);  // an empty read at the end is fine
}

TEST(IByteChunk, ResizeZeroFillsAndClearEmpties) {
  IByteChunk chunk;
  chunk.Resize(3);
  EXPECT_EQ(chunk.Size(), 3);
  EXPECT_EQ(chunk.GetData()[2], 0);
  chunk.Clear();
  EXPECT_EQ(chunk.Size(), 0);
}

}  // namespace
}  // namespace vardel
