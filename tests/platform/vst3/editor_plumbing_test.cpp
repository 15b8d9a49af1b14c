// What the wrapper does for the editor, without a window: which plug-ins offer a view, host values
// shown on the page from the host's UI thread only, the page's resize requests reaching the frame
// that holds the editor, and an editor that is detached hearing nothing more.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/framework/web_view_editor_delegate.h"
#include "platform/vst3/framework_plugin.h"
#include "platform/vst3/plugin_instance.h"
#include "platform/webview/recording_web_view.h"
#include "tiny_plugin.h"

namespace vardel::vst3::test {
namespace {

// Builds on the tiny plug-in's configuration, adding an editor with fixed size limits and a 20 ms
// idle period, so the wrapper's answers about the editor can be compared with known numbers.
class PagePlugin final : public WebViewEditorDelegate {
public:
  static PluginConfig Config() {
    PluginConfig config = TinyConfig();
    config.hasEditor = true;
    config.editorWidth = 800;
    config.editorHeight = 600;
    config.minWidth = 400;
    config.maxWidth = 1600;
    config.minHeight = 300;
    config.maxHeight = 1200;
    config.idleTimerPeriodMs = 20;
    return config;
  }
  PagePlugin() : WebViewEditorDelegate(Config(), InstanceInfo{}) {
    GetParam(0)->InitDouble("Gain", 1.0, 0.0, 4.0, 0.01);
    GetParam(1)->InitBool("Mute", false);
    MakeDefaultPreset("Empty", 2);
  }
  // Counts each close notice, so the test can check that detaching the editor reports exactly one.
  void HandleEditorClosed() override { ++closed; }
  int closed = 0;
};

// Stands in for the host's frame: it records every size request as "WIDTHxHEIGHT" text and accepts
// it, so the test can compare the last request with what the page asked for.
struct RecordingFrame final : EditorFrame {
  bool RequestEditorSize(int32_t width, int32_t height) override {
    requests.push_back(std::to_string(width) + "x" + std::to_string(height));
    return true;
  }
  std::vector<std::string> requests;
};

// The tiny plug-in's instance gives no view even for "editor". The page plug-in's wrapper reports
// an editor and passes on the 20 ms idle period and the 1600 maximum width from its configuration,
// while still keeping the host from resizing.
TEST(EditorPlumbing, OnlyAPluginWithAWebViewEditorOffersOne) {
  auto* tiny = new PluginInstance(std::make_unique<FrameworkPlugin>(std::make_unique<TinyPlugin>()));
  EXPECT_EQ(tiny->CreateView("editor"), nullptr);
  tiny->Release();
  FrameworkPlugin wrapper(std::make_unique<PagePlugin>());
  EXPECT_TRUE(wrapper.HasEditor());
  EXPECT_EQ(wrapper.IdlePeriodMs(), 20u);
  const EditorLimits limits = wrapper.GetEditorLimits();
  EXPECT_EQ(limits.maxWidth, 1600);
  EXPECT_FALSE(limits.hostMayResize);
}

TEST(EditorPlumbing, HostValuesReachTheAttachedPageAndResizeRequestsTheFrame) {
  auto* instance = new PluginInstance(std::make_unique<FrameworkPlugin>(std::make_unique<PagePlugin>()));
  // Only the name "editor" yields a view; any other name gets null, even from a plug-in that has
  // an editor.
  EXPECT_EQ(instance->CreateView("not the editor"), nullptr);
  instance->Release();

  // The wrapper as the editor's view reaches it.
  FrameworkPlugin wrapper(std::make_unique<PagePlugin>());
  // The wrapper owns the page plug-in; this reference lets the test drive the page's resize and
  // read its close count.
  PagePlugin& page = static_cast<PagePlugin&>(wrapper.Plugin());
  webview::RecordingWebView view;
  RecordingFrame frame;
  wrapper.AttachEditor(&view, &frame);
  // While the editor is attached, a host value set on this thread becomes one script on the view,
  // with the value printed to six decimals: 0.25 gives "SPVFD(0, 0.250000)".
  wrapper.OnHostParameterSet(0, 0.25);
  ASSERT_EQ(view.Scripts().size(), 1u);
  EXPECT_EQ(view.Scripts()[0], "SPVFD(0, 0.250000)");
  // The same call from a freshly started thread adds no script, so the count stays at one.
  std::thread([&] { wrapper.OnHostParameterSet(1, 1.0); }).join();
  EXPECT_EQ(view.Scripts().size(), 1u) << "nothing from a thread other than the editor's";

  // A resize from the page reaches the frame as a request and also becomes the size the wrapper
  // reports back.
  page.ResizeEditorFromPage(912, 684);
  ASSERT_FALSE(frame.requests.empty());
  EXPECT_EQ(frame.requests.back(), "912x684");
  int32_t width = 0, height = 0;
  wrapper.GetEditorSize(width, height);
  EXPECT_EQ(width, 912);
  EXPECT_EQ(height, 684);

  // Detaching runs the close handler once. After that, host values and page resizes leave the
  // script count at one and the frame's last request at "912x684".
  wrapper.DetachEditor(&view);
  EXPECT_EQ(page.closed, 1);
  wrapper.OnHostParameterSet(0, 0.5);
  page.ResizeEditorFromPage(1000, 750);
  EXPECT_EQ(view.Scripts().size(), 1u);
  EXPECT_EQ(frame.requests.back(), "912x684");
}

}  // namespace
}  // namespace vardel::vst3::test
