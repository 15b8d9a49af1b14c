#include "plugin/deliverables.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/framework/plugin_config.h"

namespace vardel {
namespace {

// What each record's values change in an instance is checked where they act (the deliverable
// instance tests, for every deliverable). Here: the build option's names select the records, and
// the two spellings of a record's version agree.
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

}  // namespace
}  // namespace vardel
