/*
 * Drives WebViewEditorDelegate through a RecordingWebView: scripts the delegate sends to the page
 * are read back as strings, and JSON posted from the page is routed to FakeEditor. FakeEditor
 * overrides the delegate's handlers and also serves as its own host callbacks, so one call list
 * shows plug-in and host calls in their real order. The fixture attaches the view before each
 * test. The tests fix the exact script text of each sender, the droppable path, locale
 * independence and the length cap. They also cover detaching, the parsing of each page message
 * kind, base64 payload decoding, the parameter descriptions sent on page load, display-scale
 * correction and clamped resizes.
 */
#include "platform/framework/web_view_editor_delegate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "platform/framework/base64.h"
#include "platform/webview/recording_web_view.h"

namespace vardel {
namespace {

using ::testing::ElementsAre;

// Six parameters, one per kind the descriptions test checks. The size limits bound
// ResizeEditorFromPage, and dividing by the display scale is what the readiness test relies on.
PluginConfig Config() {
  PluginConfig config;
  config.paramCount = 6;
  config.editorWidth = 800;
  config.editorHeight = 600;
  config.minWidth = 266;
  config.maxWidth = 2400;
  config.minHeight = 200;
  config.maxHeight = 1800;
  config.dividesEditorSizeByDisplayScale = true;
  return config;
}

// Records what the page asks of the plug-in and of the host.
class FakeEditor : public WebViewEditorDelegate, public HostCallbacks {
public:
  // Passing itself as host callbacks puts gesture, edit and resize requests into the same calls
  // list as the parameter changes.
  FakeEditor() : WebViewEditorDelegate(Config(), InstanceInfo{}) {
    GetParam(0)->InitPercentage("Amount", 50.0, 0.0, 100.0);
    GetParam(1)->InitBool("Switch", false);
    GetParam(2)->InitEnum("Mode", 1, {"A", "B", "C"});
    GetParam(3)->InitFrequency("Freq", 20.0, 20.0, 1000.0, 0.1);
    GetParam(4)->InitInt("Count", 3, 1, 8, "x");
    GetParam(5)->InitDouble("Curve", 0.25, 0.0, 1.0, 0.01, "dB", IParam::kFlagsNone, "", ShapePowCurve(3.0));
    SetHostCallbacks(this);
  }

  struct TaggedMessage {
    int msgTag;
    int ctrlTag;
    int dataSize;
    std::vector<std::uint8_t> bytes;  // dataSize bytes and the zero byte after them
  };

  std::vector<std::string> calls;
  std::vector<TaggedMessage> messages;

  void HandleParamChange(std::int32_t paramIdx, EParamSource source, std::int32_t) override {
    calls.push_back("change " + std::to_string(paramIdx) + " " + std::to_string(source) + " " +
                    std::to_string(GetParam(paramIdx)->Value()));
  }
  // Copies dataSize + 1 bytes, so the zero byte the delegate places after the decoded data is
  // recorded and can be checked.
  bool HandleEditorMessage(std::int32_t msgTag, std::int32_t ctrlTag, std::int32_t dataSize, const void* data) override {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    messages.push_back({msgTag, ctrlTag, dataSize, std::vector<std::uint8_t>(bytes, bytes + dataSize + 1)});
    calls.push_back("message " + std::to_string(msgTag));
    return true;
  }
  // Sending a value from this hook is why a page load ends with SPVFD(0, 0.500000) after the six
  // descriptions.
  void HandleEditorOpened() override {
    calls.push_back("opened");
    SendParamValueToPage(0, true, 0.5);
  }

  // HostCallbacks
  void BeginParameterEdit(std::int32_t paramIdx) override { calls.push_back("begin " + std::to_string(paramIdx)); }
  void PerformParameterEdit(std::int32_t paramIdx, double) override { calls.push_back("edit " + std::to_string(paramIdx)); }
  void EndParameterEdit(std::int32_t paramIdx) override { calls.push_back("end " + std::to_string(paramIdx)); }
  bool ResizeEditorView(std::int32_t width, std::int32_t height) override {
    calls.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
    return true;
  }

protected:
  // The SMMFUI page message ends up here with its three bytes.
  void SendMidiMessageFromEditor(std::uint8_t s, std::uint8_t d1, std::uint8_t d2) override {
    calls.push_back("midi " + std::to_string(s) + " " + std::to_string(d1) + " " + std::to_string(d2));
  }
};

class EditorDelegateTest : public ::testing::Test {
protected:
  // view is declared before editor, so it is built first and outlives editor when the fixture is
  // torn down.
  EditorDelegateTest() { editor.AttachWebView(&view); }
  webview::RecordingWebView view;
  FakeEditor editor;
};

// In SAMFD the second number is Base64BufferSize of the byte count: 3, 2 or 1 bytes give 5 and no
// data gives 1 with an empty string. SCMFD adds the control tag before the size.
TEST_F(EditorDelegateTest, SendersBuildTheExactScripts) {
  const std::uint8_t three[] = {'a', 'b', 'c'};
  editor.SendArbitraryMessageToPage(90, 3, three);
  editor.SendArbitraryMessageToPage(90, 2, three);
  editor.SendArbitraryMessageToPage(90, 1, three);
  editor.SendArbitraryMessageToPage(90, 0, nullptr);
  editor.SendControlMessageToPage(4, -1, 3, three);
  editor.SendParamValueToPage(0, true, 0.5);
  // Plain values go through the frequency shape to a normalised value: 20 gives 0, 1000 gives 1,
  // and 5000 is first clamped to 1000.
  editor.SendParamValueToPage(3, false, 20.0);    // plain values go through the parameter's shape
  editor.SendParamValueToPage(3, false, 1000.0);
  editor.SendParamValueToPage(3, false, 5000.0);  // clamped first
  editor.SendParamValueToPage(9, false, 25.0);    // unknown parameter: nothing
  editor.SendControlValueToPage(7, 1.0);
  // MIDI bytes are written in decimal, so 0x90 appears as 144.
  editor.SendMidiMessageToPage(0x90, 60, 127);
  EXPECT_THAT(view.Scripts(), ElementsAre("SAMFD(90, 5, \"YWJj\")", "SAMFD(90, 5, \"YWI=\")",
                                          "SAMFD(90, 5, \"YQ==\")", "SAMFD(90, 1, \"\")",
                                          "SCMFD(4, -1, 5, \"YWJj\")", "SPVFD(0, 0.500000)",
                                          "SPVFD(3, 0.000000)", "SPVFD(3, 1.000000)", "SPVFD(3, 1.000000)",
                                          "SCVFD(7, 1.000000)", "SMMFD(144, 60, 127)"));
}

// A view that may drop what waits tells the two kinds of script apart: a message the next of its
// kind replaces goes the droppable way, with the very script the page gets for any message.
TEST(EditorDelegate, ADroppableMessageIsTheSameScriptHandedOverAsDroppable) {
  // Records which evaluate entry each script came through, so the droppable path can be told apart
  // from the kept one.
  struct PathView : webview::WebView {
    std::vector<std::string> scripts;
    void EvaluateJavaScript(std::string_view script) override { scripts.push_back("kept " + std::string(script)); }
    void EvaluateDroppableJavaScript(std::string_view script) override {
      scripts.push_back("droppable " + std::string(script));
    }
    void LoadHtml(std::string_view) override {}
    void SetListener(webview::WebViewListener*) override {}
  } view;
  FakeEditor editor;
  editor.AttachWebView(&view);
  const std::uint8_t three[] = {'a', 'b', 'c'};
  // The droppable message carries the same SAMFD text as the arbitrary message on the next line;
  // only the entry point differs.
  editor.SendDroppableMessageToPage(90, 3, three);
  editor.SendArbitraryMessageToPage(90, 3, three);
  editor.SendParamValueToPage(0, true, 0.5);
  EXPECT_THAT(view.scripts, ElementsAre("droppable SAMFD(90, 5, \"YWJj\")", "kept SAMFD(90, 5, \"YWJj\")",
                                        "kept SPVFD(0, 0.500000)"));
  editor.DetachWebView();
  // After detaching, droppable sends reach nothing as well, so the count stays at 3.
  editor.SendDroppableMessageToPage(90, 3, three);
  EXPECT_EQ(view.scripts.size(), 3u);
}

TEST_F(EditorDelegateTest, SendersWriteDecimalPointsUnderADecimalCommaLocale) {
  test::DecimalCommaLocale locale;
  ASSERT_TRUE(locale.Active());
  editor.SendParamValueToPage(0, true, 0.5);
  editor.SendControlValueToPage(1, 0.25);
  EXPECT_THAT(view.Scripts(), ElementsAre("SPVFD(0, 0.500000)", "SCVFD(1, 0.250000)"));
}

TEST_F(EditorDelegateTest, ScriptsAreCutAtTheMaximumLengthAndDroppedWithoutAView) {
  // A payload of kMaxScriptLength bytes encodes to more than the cap, so the single script is cut
  // to exactly kMaxScriptLength characters and keeps its head.
  const std::vector<std::uint8_t> large(kMaxScriptLength, 'x');
  editor.SendArbitraryMessageToPage(90, static_cast<int>(large.size()), large.data());
  ASSERT_EQ(view.Scripts().size(), 1u);
  EXPECT_EQ(view.Scripts()[0].size(), kMaxScriptLength);
  EXPECT_EQ(view.Scripts()[0].substr(0, 21), "SAMFD(90, 1398105, \"e");

  editor.DetachWebView();
  editor.SendParamValueToPage(0, true, 0.5);
  EXPECT_EQ(view.Scripts().size(), 1u);
  EXPECT_FALSE(editor.HasWebView());

  // A view destroyed while attached is forgotten, never called again.
  auto shortLived = std::make_unique<webview::RecordingWebView>();
  editor.AttachWebView(shortLived.get());
  shortLived.reset();
  EXPECT_FALSE(editor.HasWebView());
  editor.SendParamValueToPage(0, true, 0.5);
}

TEST_F(EditorDelegateTest, PageMessagesReachTheirHandlersAndEverythingMalformedIsIgnored) {
  struct Case {
    const char* message;
    std::vector<std::string> calls;
  };
  // Cases run in order on one editor, so the gesture opened by the BPCFUI case is still open for
  // the next SPVFUI, which only edits. Values are normalised: 0 gives Mode 0.0, 1 gives its
  // maximum 2.0, and 0.6 on the boolean gives 1.0. An index must be a number within 0..5. Strings,
  // booleans, huge or wrapping values, missing fields, non-string data, unknown or non-string msg,
  // arrays and trailing text all produce no call.
  const Case cases[] = {
      {R"({"msg":"SPVFUI","paramIdx":2,"value":0})", {"begin 2", "edit 2", "end 2", "change 2 3 0.000000"}},
      {R"({"msg":"SPVFUI","paramIdx":2.9,"value":1})",  // truncated toward zero: the maximum of parameter 2
       {"begin 2", "edit 2", "end 2", "change 2 3 2.000000"}},
      {R"({"msg":"SPVFUI","paramIdx":6,"value":1})", {}},
      {R"({"msg":"SPVFUI","paramIdx":-1,"value":1})", {}},
      {R"({"msg":"SPVFUI","paramIdx":1e300,"value":1})", {}},
      {R"({"msg":"SPVFUI","paramIdx":4294967296,"value":1})", {}},  // no wrap-around to 0
      {R"({"msg":"SPVFUI","paramIdx":"2","value":1})", {}},
      {R"({"msg":"SPVFUI","paramIdx":2})", {}},
      {R"({"msg":"SPVFUI","paramIdx":true,"value":1})", {}},
      {R"({"msg":"BPCFUI","paramIdx":1})", {"begin 1"}},
      {R"({"msg":"SPVFUI","paramIdx":1,"value":0.6})", {"edit 1", "change 1 3 1.000000"}},  // inside the gesture
      {R"({"msg":"EPCFUI","paramIdx":1})", {"end 1"}},
      {R"({"msg":"BPCFUI","paramIdx":6})", {}},
      {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60,"dataByte2":127})", {"midi 144 60 127"}},
      {R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60})", {}},
      {R"({"msg":"SAMFUI","msgTag":1000,"ctrlTag":-1})", {}},  // no data: nothing at all
      {R"({"msg":"SAMFUI","msgTag":1000,"ctrlTag":-1,"data":7})", {}},
      {R"({"msg":"SAMFUI","ctrlTag":-1,"data":"e30="})", {}},
      {R"({"msg":"SAMFUI","msgTag":1000,"ctrlTag":-1,"data":"e30="})", {"message 1000"}},
      {R"({"msg":"SSMFUI","data":0})", {}},
      {R"({"msg":"XYZ"})", {}},
      {R"({"msg":7})", {}},
      {R"({"paramIdx":2,"value":1})", {}},
      {R"([{"msg":"SPVFUI","paramIdx":2,"value":1}])", {}},
      {"not json", {}},
      {"", {}},
      {R"({"msg":"SPVFUI","paramIdx":2,"value":1} trailing)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    editor.calls.clear();
    view.PostMessage(c.message);
    EXPECT_EQ(editor.calls, c.calls);
  }
}

// The reported size follows the text length, three bytes for every four characters rounded down
// with padding included: 8 characters give 6 and 3 give 2.
TEST_F(EditorDelegateTest, TaggedMessageDataArrivesDecodedWithItsSizeAndAZeroAfterIt) {
  struct Case {
    const char* data;
    int size;
    std::string bytes;  // size bytes and the extra zero
  };
  const Case cases[] = {
      {"RW1wdHk=", 6, std::string("Empty\0\0", 7)},  // padding leaves a zero inside the size
      {"YWJj", 3, std::string("abc\0", 4)},
      {"YQ==", 3, std::string("a\0\0\0", 4)},
      {"", 0, std::string("\0", 1)},
      {"YWJ", 2, std::string("ab\0", 3)},  // unpadded tail
      {"Y!Jj", 3, std::string("\0\0\0\0", 4)},  // stops at the first character outside the alphabet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    editor.messages.clear();
    // Wraps each data string in an SAMFUI message with msgTag 100 and no control tag.
    view.PostMessage(std::string(R"({"msg":"SAMFUI","msgTag":100,"ctrlTag":-1,"data":")") + c.data + "\"}");
    ASSERT_EQ(editor.messages.size(), 1u);
    EXPECT_EQ(editor.messages[0].msgTag, 100);
    EXPECT_EQ(editor.messages[0].ctrlTag, -1);
    EXPECT_EQ(editor.messages[0].dataSize, c.size);
    EXPECT_EQ(std::string(editor.messages[0].bytes.begin(), editor.messages[0].bytes.end()), c.bytes);
  }
}

// Completing the load sends one SCMFD per parameter, with the parameter index as message tag and
// -1 as control tag, carrying the base64 description. Only then does HandleEditorOpened run, which
// gives 6 + 1 = 7 scripts.
TEST_F(EditorDelegateTest, APageLoadDescribesEveryParameterBeforeTheEditorOpens) {
  view.LoadHtml("<p></p>");
  view.CompleteLoad();
  ASSERT_EQ(view.Scripts().size(), 7u);
  for (std::int32_t i = 0; i < 6; ++i) {
    std::string description;
    WebViewEditorDelegate::WriteParamDescription(*editor.GetParam(i), i, description);
    const std::string encoded = Base64Encode({reinterpret_cast<const std::uint8_t*>(description.data()), description.size()});
    EXPECT_EQ(view.Scripts()[static_cast<std::size_t>(i)],
              "SCMFD(" + std::to_string(i) + ", -1, " + std::to_string(Base64BufferSize(static_cast<std::int64_t>(description.size()))) +
                  ", \"" + encoded + "\")");
  }
  EXPECT_EQ(view.Scripts()[6], "SPVFD(0, 0.500000)");
  EXPECT_THAT(editor.calls, ElementsAre("opened"));
}

// Readiness divides the stored size by the recorded scale before the hook runs. For example,
// 1200×900 at 1.5 gives 800×600, and 1001×751 at 1.25 gives 800.8×600.8, truncated to 800×600. The
// cases share one editor, so each sets its scale and size anew.
TEST_F(EditorDelegateTest, ReadinessUndoesARecordedDisplayScaleBeforeRunningTheHook) {
  struct Case {
    float scale;  // 1.0: no scale recorded (macOS, or a Windows display at 100 %)
    std::int32_t storedWidth, storedHeight;
    std::int32_t width, height;
  };
  const Case cases[] = {
      {1.5f, 1200, 900, 800, 600},
      {2.0f, 1600, 1200, 800, 600},
      {1.0f, 1200, 900, 1200, 900},
      {1.25f, 1001, 751, 800, 600},  // truncated toward zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    editor.SetDisplayScale(c.scale);
    editor.SetEditorSize(c.storedWidth, c.storedHeight);
    std::pair<std::int32_t, std::int32_t> sizeSeenByHook;
    editor.SetPageLoadHook([&] { sizeSeenByHook = {editor.GetEditorWidth(), editor.GetEditorHeight()}; });
    view.ReportReady();
    EXPECT_EQ(sizeSeenByHook, std::make_pair(c.width, c.height));
  }
}

// The requested size is clamped to the configured limits, stored, and then forwarded: 0×-5 becomes
// 266×200 and 100000×100000 becomes 2400×1800.
TEST_F(EditorDelegateTest, ResizeRequestsAreStoredKeptInsideTheLimitsAndPassedToTheHost) {
  struct Case {
    std::int32_t width, height;
    const char* hostCall;
  };
  const Case cases[] = {
      {912, 684, "resize 912x684"},
      {0, -5, "resize 266x200"},
      {100000, 100000, "resize 2400x1800"},
  };
  for (const Case& c : cases) {
    editor.calls.clear();
    editor.ResizeEditorFromPage(c.width, c.height);
    EXPECT_THAT(editor.calls, ElementsAre(c.hostCall));
    EXPECT_EQ("resize " + std::to_string(editor.GetEditorWidth()) + "x" + std::to_string(editor.GetEditorHeight()),
              c.hostCall);
  }
}

// Descriptions are appended to the given text, so the "kept:" prefix survives. Numbers carry six
// decimals with a point. The type follows the parameter's kind, an enum of three options has
// maximum 2, the frequency and power-curve shapes give their own displayType values, and the label
// is the unit.
TEST_F(EditorDelegateTest, DescriptionsFollowEachParametersKindShapeAndDisplayText) {
  const char* expected[] = {
      R"({"id":0, "name":"Amount", "type":"float", "min":0.000000, "max":100.000000, "default":50.000000, )"
      R"("step":1.000000, "rate":"control","displayType":0,"label":"%"})",
      R"({"id":1, "name":"Switch", "type":"bool", "min":0.000000, "max":1.000000, "default":0.000000, )"
      R"("step":1.000000, "rate":"control","displayType":0,"label":""})",
      R"({"id":2, "name":"Mode", "type":"enum", "min":0.000000, "max":2.000000, "default":1.000000, )"
      R"("step":1.000000, "rate":"control","displayType":0,"label":""})",
      R"({"id":3, "name":"Freq", "type":"float", "min":20.000000, "max":1000.000000, "default":20.000000, )"
      R"("step":0.100000, "rate":"control","displayType":1,"label":"Hz"})",
      R"({"id":4, "name":"Count", "type":"int", "min":1.000000, "max":8.000000, "default":3.000000, )"
      R"("step":1.000000, "rate":"control","displayType":0,"label":"x"})",
      R"({"id":5, "name":"Curve", "type":"float", "min":0.000000, "max":1.000000, "default":0.250000, )"
      R"("step":0.010000, "rate":"control","displayType":6,"label":"dB"})",
  };
  test::DecimalCommaLocale locale;  // descriptions go into the page too
  ASSERT_TRUE(locale.Active());
  for (std::int32_t i = 0; i < 6; ++i) {
    std::string text = "kept:";
    WebViewEditorDelegate::WriteParamDescription(*editor.GetParam(i), i, text);
    EXPECT_EQ(text, std::string("kept:") + expected[i]);
  }
  // A parameter that was never initialised has no type piece.
  IParam bare;
  // Even an uninitialised parameter gets its id and an empty name at the start.
  std::string text;
  WebViewEditorDelegate::WriteParamDescription(bare, 7, text);
  EXPECT_EQ(text.find("type"), std::string::npos);
  EXPECT_EQ(text.substr(0, 20), R"({"id":7, "name":"", )");
}

}  // namespace
}  // namespace vardel
