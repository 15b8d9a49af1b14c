/*
 * Checks that ClassIdBytes turns four 32-bit words into 16 bytes. In most-significant-first order
 * each word is big-endian. In COM-compatible order the first word is reversed and each 16-bit half
 * of the second is byte-swapped. With no VST3 class the result is all zeros.
 */
#include "platform/framework/deliverable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/framework/plugin_config.h"

namespace vardel {
namespace {

TEST(Deliverable, ClassIdBytesInEachOrder) {
  const std::array<std::uint32_t, 4> words = {0xF2AEE70D, 0x00DE4F4E, FourCharCode("Vrdl"), FourCharCode("gCUy")};
  using Bytes = std::array<std::uint8_t, 16>;
  EXPECT_EQ(ClassIdBytes(words, ClassIdByteOrder::kMostSignificantFirst),
            (Bytes{0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 'V', 'r', 'd', 'l', 'g', 'C', 'U', 'y'}));
  EXPECT_EQ(ClassIdBytes(words, ClassIdByteOrder::kComCompatible),
            (Bytes{0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F, 'V', 'r', 'd', 'l', 'g', 'C', 'U', 'y'}));
  EXPECT_EQ(ClassIdBytes(words, ClassIdByteOrder::kNoVst3Class), Bytes{});
}

}  // namespace
}  // namespace vardel
