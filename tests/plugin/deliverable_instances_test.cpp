// What an instance made for each deliverable tells the page, the state and the preset files:
// every deliverable checked in one build.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "editor/message_tags.h"
#include "page_session.h"
#include "platform/framework/deliverable.h"
#include "plugin/vardel_orvanthe.h"

namespace vardel {
namespace {

// Expected values for one deliverable. The instance tests below compare each against what a
// plug-in built for it writes.
struct Case {
  Deliverable deliverable;
  const char* version;
  std::uint32_t presetFileVersion;
  const char* point127;  // as the frame's text writes it
  bool dividesByDisplayScale;
  const char* bundleId;
};

// Lets googletest name a failing parameter by its build name instead of printing its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << DeliverableConfigFor(c.deliverable).buildName; }

class DeliverableInstance : public ::testing::TestWithParam<Case> {
protected:
  // The session builds its plug-in through this factory, for the deliverable of the current
  // parameter.
  DeliverableInstance()
      : session([] { return std::make_unique<VardelOrvanthe>(InstanceInfo{}, DeliverableConfigFor(GetParam().deliverable)); }) {}

  // Takes every message sent with the tag and parses the last. With none, it records a failure and
  // returns a null value, so the caller's comparison fails instead of the parser throwing.
  nlohmann::json LastTagged(std::int32_t tag) {
    const auto calls = session.TakeTaggedMessages(tag);
    EXPECT_FALSE(calls.empty()) << "tag " << tag;
    return calls.empty() ? nlohmann::json() : nlohmann::json::parse(calls.back().text);
  }

  test::PageSession session;
  VardelOrvanthe& plugin = *session.plugin;
};

TEST_P(DeliverableInstance, VersionInTheStateThePluginInformationAndThePresetFile) {
  IByteChunk state;
  ASSERT_TRUE(plugin.WriteStateChunk(state));
  // The first four bytes of the chunk come before the JSON text and are skipped.
  const std::string stateText(reinterpret_cast<const char*>(state.GetData()) + 4, static_cast<std::size_t>(state.Size() - 4));
  EXPECT_EQ(nlohmann::json::parse(stateText)["version"], GetParam().version);

  // The plug-in information is sent only once the page is ready and its load has completed.
  session.view.ReportReady();
  session.view.CompleteLoad();
  EXPECT_EQ(LastTagged(kMsgTagPluginInfo)["version"], GetParam().version);

  session.PostTagged(kMsgTagSaveUserPreset, "Check");
  const std::string file = test::SettingsSandbox::ReadFile(session.sandbox.Folder() / "Check.fxp");
  ASSERT_GE(file.size(), 24u);
  // Bytes 20 to 23 of the preset file hold this number most significant byte first: 10102 is
  // 0x2776, written 00 00 27 76.
  const std::uint32_t v = GetParam().presetFileVersion;
  const std::string bigEndian{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                              static_cast<char>(v)};
  EXPECT_EQ(file.substr(20, 4), bigEndian);
}

TEST_P(DeliverableInstance, SpectrumFrameFrequenciesInTheDeliverablesForm) {
  plugin.SetSampleRate(48000.0);
  plugin.SetBlockSize(512);
  plugin.ResetProcessing();
  // Clearing the recorded scripts means only the frame sent by this idle tick is taken.
  session.view.ClearScripts();
  plugin.OnIdleTick();
  const auto frames = session.TakeTaggedMessages(kMsgTagSpectrumFrame);
  ASSERT_EQ(frames.size(), 1u);
  const std::string& text = frames[0].text;
  // The frequency is searched between commas, as it stands inside the array, so a longer spelling
  // such as the Mac one does not match the shorter.
  EXPECT_NE(text.find(std::string(",") + GetParam().point127 + ","), std::string::npos);
  const auto frame = nlohmann::json::parse(text);
  EXPECT_EQ(frame["freqs"][0], 20.0);
  EXPECT_EQ(frame["freqs"][255], 20000.0);
}

// A Windows host opens the editor at its size times the display scale; the Windows deliverables
// undo that when the view is ready, the others keep the size they were given.
TEST_P(DeliverableInstance, EditorSizeAtAHighDisplayScale) {
  // At scale 1.5, dividing gives 1200 / 1.5 = 800 by 900 / 1.5 = 600.
  plugin.SetEditorSize(1200, 900);
  plugin.SetDisplayScale(1.5f);
  session.view.ReportReady();
  const std::pair<std::int32_t, std::int32_t> expected =
      GetParam().dividesByDisplayScale ? std::make_pair(800, 600) : std::make_pair(1200, 900);
  EXPECT_EQ(std::make_pair(plugin.GetEditorWidth(), plugin.GetEditorHeight()), expected);
}

TEST_P(DeliverableInstance, BundleIdentifiers) {
  EXPECT_EQ(plugin.GetConfig().bundleId, GetParam().bundleId);
  // An app group identifier is present exactly when a bundle identifier is.
  EXPECT_EQ(plugin.GetConfig().appGroupId.empty(), std::string(GetParam().bundleId).empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryDeliverable, DeliverableInstance,
    ::testing::Values(Case{Deliverable::kLinuxVst3, "1.1.2", 10102, "623.9", false, ""},
                      Case{Deliverable::kWindowsVst3, "1.1.2", 10102, "623.9", true, ""},
                      Case{Deliverable::kMacVst3, "1.1.2", 10102, "623.9000000000001", false,
                           "com.vardel.vst3.VardelOrvanthe"},
                      Case{Deliverable::kWindowsAax, "1.1.1", 10101, "623.9", true, ""}),
    [](const ::testing::TestParamInfo<Case>& param) {
      std::string name(DeliverableConfigFor(param.param.deliverable).buildName);
      // Test names may not contain '-', so "linux-vst3" becomes "linux_vst3".
      for (char& c : name) c = c == '-' ? '_' : c;
      return name;
    });

}  // namespace
}  // namespace vardel
