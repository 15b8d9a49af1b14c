/*
 * Checks that ForEachBlockSlice calls back with consecutive offset and length pairs, each at most
 * the prepared size, that cover the frame count exactly once. It makes no call when either count
 * is zero or negative.
 */
#include "platform/framework/block_slices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace vardel {
namespace {

using Slices = std::vector<std::pair<std::int32_t, std::int32_t>>;  // offset, length

// Collects the callback's pairs in call order, so the order itself is compared too.
Slices SlicesOf(std::int32_t frames, std::int32_t prepared) {
  Slices slices;
  ForEachBlockSlice(frames, prepared,
                    [&](std::int32_t offset, std::int32_t length) { slices.emplace_back(offset, length); });
  return slices;
}

// For example, 2027 frames with 512 prepared give three full slices, then 2027 - 1536 = 491 frames
// at offset 1536.
TEST(BlockSlices, ConsecutiveSlicesOfThePreparedSizeCoverTheBlockOnce) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::int32_t frames;
    std::int32_t prepared;
    Slices expected;
  };
  const Case cases[] = {
      {1, 512, {{0, 1}}},
      {512, 512, {{0, 512}}},
      {513, 512, {{0, 512}, {512, 1}}},
      {2027, 512, {{0, 512}, {512, 512}, {1024, 512}, {1536, 491}}},
      {3, 1, {{0, 1}, {1, 1}, {2, 1}}},
      // A host's largest count: the last offset stays representable.
      {kMax, kMax / 2 + 1, {{0, kMax / 2 + 1}, {kMax / 2 + 1, kMax / 2}}},
      {kMax, kMax, {{0, kMax}}},
      // Nothing to process, or nothing prepared to process it in.
      {0, 512, {}},
      {-1, 512, {}},
      {std::numeric_limits<std::int32_t>::min(), 512, {}},
      {512, 0, {}},
      {512, -512, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frames << " frames, " << c.prepared << " prepared");
    EXPECT_EQ(SlicesOf(c.frames, c.prepared), c.expected);
  }
}

}  // namespace
}  // namespace vardel
