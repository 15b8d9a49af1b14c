/*
 * Tests the conversation between the plug-in and its page through a PageSession, whose
 * RecordingWebView records every script the plug-in sends. A page load must send six parameter
 * descriptions, then six normalized values, then the plug-in information, then the user preset
 * list. Messages from the page set the colour preference, resize the editor and restore factory
 * presets. Message text ends at its first NUL or after the given size. Each test starts from a
 * fresh session, and cases within a test run in order on the same plug-in, each one seeing the
 * state the previous one left.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "decimal_comma_locale.h"
#include "editor/message_tags.h"
#include "page_session.h"
#include "plugin/configuration.h"
#include "plugin/parameters.h"
#include "vardel_orvanthe_test_access.h"

namespace vardel {
namespace {

using ::testing::ElementsAre;
using test::PageSession;

// The view is the session's own, so scripts the plug-in sends are recorded there.
class EditorMessages : public ::testing::Test {
protected:
  PageSession session;
  VardelOrvanthe& plugin = *session.plugin;
  webview::RecordingWebView& view = session.view;
};

// Expected description text for each parameter, in id order. Every number has six decimals, with a
// decimal point even under a decimal comma locale.
constexpr const char* kDescriptions[] = {
    R"({"id":0, "name":"Effect amount", "type":"float", "min":0.000000, "max":100.000000, "default":50.000000, )"
    R"("step":1.000000, "rate":"control","displayType":0,"label":"%"})",
    R"({"id":1, "name":"Delta", "type":"bool", "min":0.000000, "max":1.000000, "default":0.000000, )"
    R"("step":1.000000, "rate":"control","displayType":0,"label":""})",
    R"({"id":2, "name":"Bypass", "type":"bool", "min":0.000000, "max":1.000000, "default":0.000000, )"
    R"("step":1.000000, "rate":"control","displayType":0,"label":""})",
    R"({"id":3, "name":"Learn mode", "type":"enum", "min":0.000000, "max":1.000000, "default":0.000000, )"
    R"("step":1.000000, "rate":"control","displayType":0,"label":""})",
    R"({"id":4, "name":"Lower Limit", "type":"float", "min":20.000000, "max":1000.000000, "default":20.000000, )"
    R"("step":0.100000, "rate":"control","displayType":1,"label":"Hz"})",
    R"({"id":5, "name":"Upper Limit", "type":"float", "min":1000.000000, "max":20000.000000, )"
    R"("default":20000.000000, "step":0.100000, "rate":"control","displayType":1,"label":"Hz"})",
};

// The build date is the plug-in's compile date in the compiler's "Mmm dd yyyy" form. The plug-in and
// this test are separate translation units, which a build crossing midnight compiles on different days.
bool IsCompilerDate(const std::string& date) {
  // The months are packed three letters apiece, so only a match at a multiple of three is a real
  // month. "anF" is found at 1 and refused.
  static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const auto digit = [&](std::size_t i) { return date[i] >= '0' && date[i] <= '9'; };
  if (date.size() != 11) return false;
  const std::size_t month = kMonths.find(date.substr(0, 3));
  // Position 4 is a space for single-digit days, since the compiler pads the day to two
  // characters.
  return month != std::string::npos && month % 3 == 0 && date[3] == ' ' && (date[4] == ' ' || digit(4)) && digit(5) &&
         date[6] == ' ' && digit(7) && digit(8) && digit(9) && digit(10);
}

// The members come in alphabetical order. Only the colour mode and build date vary between calls.
std::string ExpectedPluginInfo(std::int32_t dark, const std::string& buildDate) {
  return std::string(R"({"buildDate":")") + buildDate +
         R"(","copyright":"Copyright (c) Vardel. All rights reserved.","dark":)" + std::to_string(dark) +
         R"(,"factoryPresets":["Empty","Bass Guitar","Distorted Guitar","Drums Bus","Drums Kick",)"
         R"("Drums Overheads","Drums Room","Drums Snare","Drums Tom","Guitars Bus","Master Full Band",)"
         R"("Synth & Keyboards","Vocal Bus","Vocals"],"height":600,"manufacturer":"Vardel",)"
         R"("name":"VardelOrvanthe","trackname":"Bus 3","version":")" +
         std::string(kPluginVersionText) + R"(","width":800})";
}

// The whole conversation after a page load, under a host locale with a decimal comma: every number
// the page receives must still use a decimal point.
TEST_F(EditorMessages, APageLoadSendsDescriptionsThenValuesThenInformationThenPresets) {
  // The locale is changed for this test only. The assertion stops the test where the system has no
  // such locale, since it would prove nothing.
  test::DecimalCommaLocale locale;
  ASSERT_TRUE(locale.Active());
  plugin.SetTrackName("Bus 3");

  for (int opening = 0; opening < 2; ++opening) {  // every opening sends everything again
    SCOPED_TRACE(opening);
    view.ClearScripts();
    view.ReportReady();  // the page-load hook loads the stored page
    // The stored page is still loading here, so the descriptions and values wait until
    // CompleteLoad.
    ASSERT_TRUE(view.IsLoading());
    view.CompleteLoad();

    const std::vector<std::string>& scripts = view.Scripts();
    // Fourteen scripts: six descriptions, six values, the information and the preset list.
    ASSERT_EQ(scripts.size(), 14u);
    for (int i = 0; i < 6; ++i) {
      const auto call = test::ParsePageCall(scripts[static_cast<std::size_t>(i)]);
      ASSERT_TRUE(call) << scripts[static_cast<std::size_t>(i)];
      EXPECT_EQ(call->function, "SCMFD");
      EXPECT_EQ(call->ctrlTag, i);
      EXPECT_EQ(call->msgTag, kMsgTagParamDescription);
      EXPECT_EQ(call->text, kDescriptions[i]);
      EXPECT_TRUE(nlohmann::json::accept(call->text));
    }
    // Values are normalized to their range. Effect amount 50 of 0 to 100 is 0.5, the lower limit
    // at its minimum 20 is 0, and the upper limit at its maximum 20000 is 1.
    EXPECT_THAT(std::vector<std::string>(scripts.begin() + 6, scripts.begin() + 12),
                ElementsAre("SPVFD(0, 0.500000)", "SPVFD(1, 0.000000)", "SPVFD(2, 0.000000)", "SPVFD(3, 0.000000)",
                            "SPVFD(4, 0.000000)", "SPVFD(5, 1.000000)"));
    const auto info = test::ParsePageCall(scripts[12]);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->msgTag, kMsgTagPluginInfo);
    // The build date cannot be predicted, so it is read from the message, checked for its form and
    // then put into the expected text.
    const std::string buildDate = nlohmann::json::parse(info->text).value("buildDate", std::string());
    EXPECT_TRUE(IsCompilerDate(buildDate)) << buildDate;
    EXPECT_EQ(info->text, ExpectedPluginInfo(0, buildDate));
    EXPECT_EQ(scripts[13], "SAMFD(200, 5, \"W10=\")");  // "[]"
  }
}

// Cases run in order, so a case that changes nothing keeps the mode left by the one before it.
TEST_F(EditorMessages, ColourPreferenceIsStoredAsTheLeadingIntegerOfItsText) {
  struct Case {
    const char* data;
    std::int32_t mode;  // what uiMode holds afterwards (it starts at 0)
    const char* file;   // "preferences.json" afterwards, "" for none
  };
  // Text is read up to its first non-digit and clamped to the int range, so "99999999999" becomes
  // 2147483647. A missing member or a non-object leaves both the mode and the file as they were.
  const Case cases[] = {
      {R"({"dark":"2"})", 2, R"({"dark":2})"},
      {R"({"dark":2})", 2, R"({"dark":2})"},          // a number: nothing changes
      {"not json", 2, R"({"dark":2})"},
      {R"({"dark":"7"})", 7, R"({"dark":7})"},        // stored as it comes
      {R"({"dark":" -1 and more"})", -1, R"({"dark":-1})"},
      {R"({"dark":"x1"})", 0, R"({"dark":0})"},       // no digits
      {R"({"dark":"99999999999"})", 2147483647, R"({"dark":2147483647})"},
      {R"({"light":"1"})", 2147483647, R"({"dark":2147483647})"},
      {R"(["dark","1"])", 2147483647, R"({"dark":2147483647})"},
  };
  VardelOrvantheTestAccess access(plugin);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    session.PostTagged(kMsgTagSavePreferences, c.data);
    EXPECT_EQ(access.uiMode(), c.mode);
    EXPECT_EQ(test::SettingsSandbox::ReadFile(session.sandbox.Folder() / "preferences.json"), c.file);
  }
  EXPECT_TRUE(view.Scripts().empty()) << "the page applies the mode itself";
}

// Sizes are truncated toward zero and clamped. The cases show the width limited below at 266 and
// the height between 200 and 1800.
TEST_F(EditorMessages, ResizeRequestsTruncateToWholePixelsWithinTheEditorLimits) {
  struct Case {
    const char* data;
    std::int32_t width, height;
  };
  // Cases run in order, so a refused message leaves the 912 by 684 set by the first.
  const Case cases[] = {
      {R"({"x":912.5,"y":684.375})", 912, 684},
      {R"({"x":1000})", 912, 684},              // a member missing: nothing
      {R"({"x":"1000","y":700})", 912, 684},    // another type: nothing
      {"{", 912, 684},
      {R"({"x":400,"y":300})", 400, 300},
      {R"({"x":true,"y":false})", 266, 200},    // 1 by 0, kept within the limits
      {R"({"x":-1e300,"y":1e300})", 266, 1800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    session.PostTagged(kMsgTagResizeEditor, c.data);
    EXPECT_EQ(plugin.GetEditorWidth(), c.width);
    EXPECT_EQ(plugin.GetEditorHeight(), c.height);
  }
}

TEST_F(EditorMessages, EmptyReturnsEveryParameterToItsDefaultAndShowsItOnThePage) {
  VardelOrvantheTestAccess access(plugin);
  // Each parameter gets a value away from its default, through the editor's normalized path. The
  // third turns bypass on.
  const double moved[] = {80.0, 1.0, 1.0, 1.0, 300.0, 5000.0};
  for (std::int32_t i = 0; i < kParamCount; ++i) plugin.SetParameterValueFromEditor(i, plugin.GetParam(i)->ToNormalized(moved[i]));
  ASSERT_TRUE(access.bypassOn());
  // Selecting a factory preset moves the current slot to 4, which the Empty preset must then leave
  // alone.
  plugin.RestorePreset(std::string_view("Drums Kick"));
  view.ClearScripts();

  // "Empty" returns every parameter to its default but leaves the current slot unchanged.
  session.PostTagged(kMsgTagLoadFactoryPreset, "Empty");

  // These are the defaults in the description list above.
  const double defaults[] = {50.0, 0.0, 0.0, 0.0, 20.0, 20000.0};
  for (std::int32_t i = 0; i < kParamCount; ++i) EXPECT_EQ(plugin.GetParam(i)->Value(), defaults[i]) << i;
  EXPECT_FALSE(access.bypassOn());
  EXPECT_FALSE(access.deltaOn());
  EXPECT_EQ(plugin.GetCurrentPresetIdx(), 4) << "the current slot does not change";
  // The reset is shown with the same six value scripts a page load sends.
  EXPECT_THAT(view.Scripts(), ElementsAre("SPVFD(0, 0.500000)", "SPVFD(1, 0.000000)", "SPVFD(2, 0.000000)",
                                          "SPVFD(3, 0.000000)", "SPVFD(4, 0.000000)", "SPVFD(5, 1.000000)"));
}

TEST_F(EditorMessages, FactoryPresetsAreRestoredByNameAndUnknownNamesOrTagsChangeNothing) {
  session.PostTagged(kMsgTagLoadFactoryPreset, "Drums Kick");
  // These are the values the "Drums Kick" preset holds.
  EXPECT_EQ(plugin.GetParam(kParamEffectAmount)->Value(), 80.3125);
  EXPECT_EQ(plugin.GetParam(kParamUpperLimit)->Value(), 4000.0);
  EXPECT_EQ(plugin.GetCurrentPresetIdx(), 4);
  // Restoring a preset sends one value script for each of the six parameters.
  EXPECT_EQ(view.Scripts().size(), 6u) << "the restore shows every value";

  view.ClearScripts();
  session.PostTagged(kMsgTagLoadFactoryPreset, "drums kick");  // names match byte for byte
  // An unknown tag still returns true but changes nothing and sends nothing.
  EXPECT_TRUE(plugin.HandleEditorMessage(12345, -1, 2, "{}"));
  EXPECT_EQ(plugin.GetCurrentPresetIdx(), 4);
  EXPECT_EQ(plugin.GetParam(kParamEffectAmount)->Value(), 80.3125);
  EXPECT_TRUE(view.Scripts().empty());
}

TEST_F(EditorMessages, TextEndsAtTheFirstNulOrAfterDataSizeBytes) {
  // A size of 10 cuts the text to "Drums Kick", which is slot 4.
  EXPECT_TRUE(plugin.HandleEditorMessage(kMsgTagLoadFactoryPreset, -1, 10, "Drums Kick and more"));
  EXPECT_EQ(plugin.GetCurrentPresetIdx(), 4);
  // The NUL ends the text at "Vocals", slot 13, before the size of 20 is reached.
  EXPECT_TRUE(plugin.HandleEditorMessage(kMsgTagLoadFactoryPreset, -1, 20, "Vocals\0Bus and more"));
  EXPECT_EQ(plugin.GetCurrentPresetIdx(), 13);
  // A size of zero with no data gives empty text, which matches no preset, so the slot stays 13.
  EXPECT_TRUE(plugin.HandleEditorMessage(kMsgTagLoadFactoryPreset, -1, 0, nullptr));
  EXPECT_EQ(plugin.GetCurrentPresetIdx(), 13);
}

}  // namespace
}  // namespace vardel
