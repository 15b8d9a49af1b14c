#include "plugin/deliverables.h"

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

}  // namespace
}  // namespace vardel
