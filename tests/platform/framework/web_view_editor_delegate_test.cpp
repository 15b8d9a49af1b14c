#include "platform/framework/editor_delegate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decimal_comma_locale.h"
#include "platform/webview/recording_web_view.h"

namespace vardel::framework {
namespace {

using ::testing::ElementsAre;

// Records what the editor delegate asks of the plug-in base.
class FakeEditor : public WebViewEditorDelegate {
public:
  explicit FakeEditor(const EditorConfig& config = Config()) : WebViewEditorDelegate(config) {}

  static EditorConfig Config() {
    EditorConfig config;
    config.size = {800, 600};
    config.limits = {266, 2400, 200, 1800};
    return config;
  }

  struct TaggedMessage {
    int msgTag;
    int ctrlTag;
    int dataSize;
    std::vector<std::uint8_t> bytes;  // dataSize bytes and the zero byte after them
  };

  std::vector<std::string> calls;
  std::vector<TaggedMessage> messages;
  std::vector<EditorSize> hostResizes;

protected:
  int EditorParamCount() const override { return 6; }
  bool NormaliseForEditor(int paramIdx, double plainValue, double& normalised) const override {
    if (paramIdx < 0 || paramIdx >= 6) return false;
    normalised = plainValue / 100.0;
    return true;
  }
  void DescribeParamForEditor(int paramIdx, std::string& text) const override {
    text += "{\"id\":" + std::to_string(paramIdx) + "}";
  }
  void SetParameterValueFromEditor(int paramIdx, double normalisedValue) override {
    calls.push_back("set " + std::to_string(paramIdx) + " " + std::to_string(normalisedValue));
  }
  void BeginParamGestureFromEditor(int paramIdx) override { calls.push_back("begin " + std::to_string(paramIdx)); }
  void EndParamGestureFromEditor(int paramIdx) override { calls.push_back("end " + std::to_string(paramIdx)); }
  void SendMidiMessageFromEditor(std::uint8_t s, std::uint8_t d1, std::uint8_t d2) override {
    calls.push_back("midi " + std::to_string(s) + " " + std::to_string(d1) + " " + std::to_string(d2));
  }
  bool HandleEditorMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    messages.push_back({msgTag, ctrlTag, dataSize, std::vector<std::uint8_t>(bytes, bytes + dataSize + 1)});
    calls.push_back("message " + std::to_string(msgTag));
    return true;
  }
  void HandleEditorOpened() override {
    calls.push_back("opened");
    SendParamValueToPage(0, true, 0.5);
  }
  void RequestHostResize(EditorSize size) override { hostResizes.push_back(size); }
};

class EditorDelegateTest : public ::testing::Test {
protected:
  EditorDelegateTest() { editor.AttachWebView(&view); }
  webview::RecordingWebView view;
  FakeEditor editor;
};

TEST_F(EditorDelegateTest, SendersBuildTheExactScripts) {
  const std::uint8_t three[] = {'a', 'b', 'c'};
  editor.SendArbitraryMessageToPage(90, 3, three);
  editor.SendArbitraryMessageToPage(90, 2, three);
  editor.SendArbitraryMessageToPage(90, 1, three);
  editor.SendArbitraryMessageToPage(90, 0, nullptr);
  editor.SendControlMessageToPage(4, -1, 3, three);
  editor.SendParamValueToPage(0, true, 0.5);
  editor.SendParamValueToPage(3, false, 25.0);  // normalised through the parameter first
  editor.SendParamValueToPage(9, false, 25.0);  // unknown parameter: nothing
  editor.SendControlValueToPage(7, 1.0);
  editor.SendMidiMessageToPage(0x90, 60, 127);
  EXPECT_THAT(view.Scripts(), ElementsAre("SAMFD(90, 5, \"YWJj\")", "SAMFD(90, 5, \"YWI=\")",
                                          "SAMFD(90, 5, \"YQ==\")", "SAMFD(90, 1, \"\")",
                                          "SCMFD(4, -1, 5, \"YWJj\")", "SPVFD(0, 0.500000)",
                                          "SPVFD(3, 0.250000)", "SCVFD(7, 1.000000)", "SMMFD(144, 60, 127)"));
}

TEST_F(EditorDelegateTest, SendersWriteDecimalPointsUnderADecimalCommaLocale) {
  test::DecimalCommaLocale locale;
  ASSERT_TRUE(locale.Active());
  editor.SendParamValueToPage(0, true, 0.5);
  editor.SendControlValueToPage(1, 0.25);
  EXPECT_THAT(view.Scripts(), ElementsAre("SPVFD(0, 0.500000)", "SCVFD(1, 0.250000)"));
}

TEST_F(EditorDelegateTest, ScriptsAreCutAtTheMaximumLengthAndDroppedWithoutAView) {
  const std::vector<std::uint8_t> large(kMaxScriptLength, 'x');
  editor.SendArbitraryMessageToPage(90, static_cast<int>(large.size()), large.data());
  ASSERT_EQ(view.Scripts().size(), 1u);
  EXPECT_EQ(view.Scripts()[0].size(), kMaxScriptLength);
  EXPECT_EQ(view.Scripts()[0].substr(0, 21), "SAMFD(90, 1398105, \"e");

  editor.DetachWebView();
  editor.SendParamValueToPage(0, true, 0.5);
  EXPECT_EQ(view.Scripts().size(), 1u);
  EXPECT_FALSE(editor.HasWebView());
}

TEST_F(EditorDelegateTest, PageMessagesReachTheirHandlersAndEverythingMalformedIsIgnored) {
  struct Case {
    const char* message;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {R"({"msg":"SPVFUI","paramIdx":2,"value":1})", {"set 2 1.000000"}},
      {R"({"msg":"SPVFUI","paramIdx":2.9,"value":1})", {"set 2 1.000000"}},  // truncated toward zero
      {R"({"msg":"SPVFUI","paramIdx":6,"value":1})", {}},
      {R"({"msg":"SPVFUI","paramIdx":-1,"value":1})", {}},
      {R"({"msg":"SPVFUI","paramIdx":1e300,"value":1})", {}},
      {R"({"msg":"SPVFUI","paramIdx":4294967296,"value":1})", {}},  // no wrap-around to 0
      {R"({"msg":"SPVFUI","paramIdx":"2","value":1})", {}},
      {R"({"msg":"SPVFUI","paramIdx":2})", {}},
      {R"({"msg":"SPVFUI","paramIdx":true,"value":1})", {}},
      {R"({"msg":"BPCFUI","paramIdx":1})", {"begin 1"}},
      {R"({"msg":"EPCFUI","paramIdx":1})", {"end 1"}},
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
    view.PostMessage(std::string(R"({"msg":"SAMFUI","msgTag":100,"ctrlTag":-1,"data":")") + c.data + "\"}");
    ASSERT_EQ(editor.messages.size(), 1u);
    EXPECT_EQ(editor.messages[0].msgTag, 100);
    EXPECT_EQ(editor.messages[0].ctrlTag, -1);
    EXPECT_EQ(editor.messages[0].dataSize, c.size);
    EXPECT_EQ(std::string(editor.messages[0].bytes.begin(), editor.messages[0].bytes.end()), c.bytes);
  }
}

TEST_F(EditorDelegateTest, APageLoadDescribesEveryParameterBeforeTheEditorOpens) {
  view.LoadHtml("<p></p>");
  view.CompleteLoad();
  EXPECT_THAT(view.Scripts(), ElementsAre("SCMFD(0, -1, 13, \"eyJpZCI6MH0=\")", "SCMFD(1, -1, 13, \"eyJpZCI6MX0=\")",
                                          "SCMFD(2, -1, 13, \"eyJpZCI6Mn0=\")", "SCMFD(3, -1, 13, \"eyJpZCI6M30=\")",
                                          "SCMFD(4, -1, 13, \"eyJpZCI6NH0=\")", "SCMFD(5, -1, 13, \"eyJpZCI6NX0=\")",
                                          "SPVFD(0, 0.500000)"));
  EXPECT_THAT(editor.calls, ElementsAre("opened"));
}

TEST_F(EditorDelegateTest, ReadinessRunsTheHookAfterUndoingTheDisplayScaleWhereConfigured) {
  struct Case {
    bool divides;
    float scale;
    EditorSize stored;
    EditorSize expected;
  };
  const Case cases[] = {
      {true, 1.5f, {1200, 900}, {800, 600}},
      {true, 2.0f, {1600, 1200}, {800, 600}},
      {true, 1.0f, {1200, 900}, {1200, 900}},
      {true, 1.25f, {1001, 751}, {800, 600}},  // truncated toward zero
      {false, 1.5f, {1200, 900}, {1200, 900}},  // macOS: no division
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    EditorConfig config = FakeEditor::Config();
    config.divideSizeByDisplayScaleWhenReady = c.divides;
    FakeEditor scaled(config);
    webview::RecordingWebView scaledView;
    scaled.AttachWebView(&scaledView);
    scaled.SetDisplayScale(c.scale);
    scaled.SetEditorSize(c.stored);
    EditorSize sizeSeenByHook{};
    scaled.SetPageLoadHook([&] { sizeSeenByHook = scaled.GetEditorSize(); });
    scaledView.ReportReady();
    EXPECT_EQ(sizeSeenByHook, c.expected);
  }
}

TEST_F(EditorDelegateTest, ResizeRequestsAreStoredKeptInsideTheLimitsAndPassedToTheHost) {
  struct Case {
    int width, height;
    EditorSize expected;
  };
  const Case cases[] = {
      {912, 684, {912, 684}},
      {0, -5, {266, 200}},
      {100000, 100000, {2400, 1800}},
  };
  for (const Case& c : cases) {
    editor.ResizeEditorFromPage(c.width, c.height);
    EXPECT_EQ(editor.GetEditorSize(), c.expected);
    EXPECT_EQ(editor.hostResizes.back(), c.expected);
  }
}

}  // namespace
}  // namespace vardel::framework
