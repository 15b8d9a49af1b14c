#include "platform/framework/deliverable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/framework/plugin_config.h"

namespace vardel {
namespace {

// What each record's values change in an instance is checked where they act (the plug-in's own
// tests, for every deliverable). Here: the build option's names select the records, and the two
// spellings of a record's version agree.
TEST(Deliverable, TheBuildOptionSelectsEachRecord) {
  const std::pair<const char*, Deliverable> options[] = {
      {"linux-vst3", Deliverable::kLinuxVst3},
      {"win-vst3", Deliverable::kWindowsVst3},
      {"mac-vst3", Deliverable::kMacVst3},
      {"aax", Deliverable::kWindowsAax},
  };
  for (const auto& [option, deliverable] : options) {
    SCOPED_TRACE(option);
    EXPECT_EQ(DeliverableFromBuildName(option), deliverable);
    const DeliverableConfig& config = DeliverableConfigFor(deliverable);
    EXPECT_EQ(config.deliverable, deliverable);
    EXPECT_EQ(config.buildName, option);
    EXPECT_EQ(VersionText(config.version), config.versionText);
  }
}

TEST(Deliverable, UnknownBuildNamesAreRefused) {
  for (const char* name : {"", "aax ", "AAX", "vst3", "win-vst"}) EXPECT_FALSE(DeliverableFromBuildName(name)) << name;
}

TEST(Deliverable, ClassIdBytesInEachOrder) {
  const std::array<std::uint32_t, 4> words = {0xF2AEE70D, 0x00DE4F4E, FourCharCode("Vrdl"), FourCharCode("gCUy")};
  using Bytes = std::array<std::uint8_t, 16>;
  EXPECT_EQ(ClassIdBytes(words, ClassIdByteOrder::kMostSignificantFirst),
            (Bytes{0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 'V', 'r', 'd', 'l', 'g', 'C', 'U', 'y'}));
  EXPECT_EQ(ClassIdBytes(words, ClassIdByteOrder::kComCompatible),
            (Bytes{0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F, 'V', 'r', 'd', 'l', 'g', 'C', 'U', 'y'}));
  EXPECT_EQ(ClassIdBytes(words, ClassIdByteOrder::kNoVst3Class), Bytes{});
}

// Both methods read the same grid of points; they part only in the last digit of a few values.
TEST(Deliverable, FrameFrequenciesOfEachMethod) {
  EXPECT_EQ(FramePointTenths(0), 200);
  EXPECT_EQ(FramePointTenths(1), 205);
  EXPECT_EQ(FramePointTenths(2), 211);
  EXPECT_EQ(FramePointTenths(3), 216);
  EXPECT_EQ(FramePointTenths(127), 6239);
  EXPECT_EQ(FramePointTenths(128), 6410);
  EXPECT_EQ(FramePointTenths(255), 200000);

  const double windows = FramePointFrequency(FrameFrequencyMethod::kDivideByTen, FramePointTenths(127));
  const double mac = FramePointFrequency(FrameFrequencyMethod::kMultiplyByTenth, FramePointTenths(127));
  EXPECT_EQ(windows, 623.9);
  EXPECT_EQ(mac, 623.9000000000001);
  EXPECT_NE(windows, mac);
  EXPECT_EQ(FramePointFrequency(FrameFrequencyMethod::kMultiplyByTenth, 200000), 20000.0);

  for (FrameFrequencyMethod method : {FrameFrequencyMethod::kDivideByTen, FrameFrequencyMethod::kMultiplyByTenth}) {
    EXPECT_EQ(FramePointBin(method, FramePointTenths(0), 44100.0, 8192), 4);
    EXPECT_EQ(FramePointBin(method, FramePointTenths(255), 44100.0, 8192), 3715);
    EXPECT_EQ(FramePointBin(method, FramePointTenths(0), 48000.0, 8192), 3);
    EXPECT_EQ(FramePointBin(method, FramePointTenths(255), 48000.0, 8192), 3413);
    // At 32 kHz the nine top points fall at or beyond the last bin of the half spectrum.
    EXPECT_LT(FramePointBin(method, FramePointTenths(246), 32000.0, 8192), 4096);
    EXPECT_GE(FramePointBin(method, FramePointTenths(247), 32000.0, 8192), 4096);
  }
}

}  // namespace
}  // namespace vardel
