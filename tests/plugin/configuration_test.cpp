/*
 * Checks that MakePluginConfig, applied to each deliverable's record, gives that deliverable's
 * version number and bundle and app group identifiers, while the unique id, channel layouts and
 * editor width are the same for all.
 */
#include "plugin/configuration.h"

#include <gtest/gtest.h>

#include <string>

namespace vardel {
namespace {

// The configuration record of every deliverable, whichever one this build makes.
TEST(Configuration, EachDeliverablesRecord) {
  struct Case {
    Deliverable deliverable;
    std::int32_t version;
    std::string bundleId;
    std::string appGroupId;
  };
  // Only the Mac record carries identifiers, and only the AAX record a different version.
  const Case cases[] = {
      {Deliverable::kLinuxVst3, 0x10102, "", ""},
      {Deliverable::kWindowsVst3, 0x10102, "", ""},
      {Deliverable::kMacVst3, 0x10102, "com.vardel.vst3.VardelOrvanthe", "group.com.vardel.VardelOrvanthe"},
      {Deliverable::kWindowsAax, 0x10101, "", ""},
  };
  for (const Case& c : cases) {
    const PluginConfig config = MakePluginConfig(DeliverableConfigFor(c.deliverable));
    SCOPED_TRACE(std::string(DeliverableConfigFor(c.deliverable).name));
    EXPECT_EQ(config.version, c.version);
    EXPECT_EQ(config.bundleId, c.bundleId);
    EXPECT_EQ(config.appGroupId, c.appGroupId);
    // Nothing else differs.
    EXPECT_EQ(config.uniqueId, FourCharCode("gCUy"));
    EXPECT_EQ(config.channelLayouts, "1-1 2-2");
    EXPECT_EQ(config.editorWidth, 800);
  }
}

}  // namespace
}  // namespace vardel
