/*
 * Checks how stem formats are packed, with a layout index in the upper 16 bits and the channel
 * count in the lower 16, and which default format StemFormatForChannelCount gives for each channel
 * count.
 */
#include "platform/aax/stem_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace vardel::aax {
namespace {

// Mono is layout 0 over 1 channel, and stereo is layout 1 over 2 channels.
TEST(StemFormat, EncodesLayoutIndexAboveChannelCount) {
  EXPECT_EQ(kAaxStemFormatMono, 0x1u);
  EXPECT_EQ(kAaxStemFormatStereo, 0x10002u);
  EXPECT_EQ(kAaxStemFormatNone, 0xff9c0000u);
}

// Counts below 1, counts 11 to 15, 17 and anything larger have no default layout and give the none
// value. For example, 10 channels give layout 0xd over channel count 0xa.
TEST(StemFormat, DefaultLayoutForEveryChannelCount) {
  constexpr std::uint32_t kNone = 0xff9c0000u;
  const std::pair<int, std::uint32_t> cases[] = {
      {-1, kNone},       {0, kNone},        {1, 0x1},          {2, 0x10002},      {3, 0x20003},
      {4, 0xe0004},      {5, 0x50005},      {6, 0x60006},      {7, 0xb0007},      {8, 0xc0008},
      {9, 0x120009},     {10, 0xd000a},     {11, kNone},       {12, kNone},       {13, kNone},
      {14, kNone},       {15, kNone},       {16, 0x130010},    {17, kNone},       {1000, kNone},
  };
  for (const auto& [channels, format] : cases) {
    EXPECT_EQ(StemFormatForChannelCount(channels), format) << channels << " channels";
  }
}

}  // namespace
}  // namespace vardel::aax
