#include "platform/framework/deliverable.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/framework/fxp_file.h"
#include "platform/framework/plugin_config.h"

namespace vardel {
namespace {

TEST(Deliverable, EachDeliverablesFacts) {
  struct Case {
    Deliverable deliverable;
    std::string name;
    std::string versionText;
    std::int32_t presetFileVersion;
    std::int32_t timerMs;
    ClassIdByteOrder byteOrder;
    FrameFrequencyMethod frequencies;
    bool dividesByDisplayScale;
    bool reverseDnsIdentifiers;
  };
  const Case cases[] = {
      {Deliverable::kWindowsVst3, "VardelOrvanthe-vst3", "1.1.2", 10102, 50, ClassIdByteOrder::kComCompatible,
       FrameFrequencyMethod::kDivideByTen, true, false},
      {Deliverable::kMacVst3, "VardelOrvanthe_vst3", "1.1.2", 10102, 20, ClassIdByteOrder::kMostSignificantFirst,
       FrameFrequencyMethod::kMultiplyByTenth, false, true},
      {Deliverable::kWindowsAax, "VardelOrvanthe-aax", "1.1.1", 10101, 50, ClassIdByteOrder::kNoVst3Class,
       FrameFrequencyMethod::kDivideByTen, true, false},
      {Deliverable::kLinuxVst3, "VardelOrvanthe.vst3", "1.1.2", 10102, 50, ClassIdByteOrder::kMostSignificantFirst,
       FrameFrequencyMethod::kDivideByTen, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DeliverableConfig& config = DeliverableConfigFor(c.deliverable);
    EXPECT_EQ(config.deliverable, c.deliverable);
    EXPECT_EQ(config.name, c.name);
    EXPECT_EQ(VersionText(config.version), c.versionText);
    EXPECT_EQ(config.versionText, c.versionText);
    EXPECT_EQ(FxpPluginVersion(config.version), c.presetFileVersion);
    EXPECT_EQ(config.idleTimerPeriodMs, c.timerMs);
    EXPECT_EQ(config.classIdByteOrder, c.byteOrder);
    EXPECT_EQ(config.frameFrequencies, c.frequencies);
    EXPECT_EQ(config.dividesEditorSizeByDisplayScale, c.dividesByDisplayScale);
    EXPECT_EQ(config.reverseDnsIdentifiers, c.reverseDnsIdentifiers);
    EXPECT_EQ(DeliverableFromBuildName(config.buildName), c.deliverable);
  }
  EXPECT_EQ(DeliverableConfigFor(Deliverable::kWindowsAax).version, 65793);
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
