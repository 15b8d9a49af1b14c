// Feeds arbitrary text to the page-message handler, as a damaged or hostile page could post it.
// Every byte the handler passes on must be readable, and the data must end in a zero byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/framework/web_view_editor_delegate.h"
#include "platform/webview/recording_web_view.h"

namespace {

class Editor final : public vardel::WebViewEditorDelegate {
public:
  Editor() : WebViewEditorDelegate(Config(), vardel::InstanceInfo{}) {
    GetParam(0)->InitPercentage("Effect amount", 50.0, 0.0, 100.0);
    GetParam(1)->InitBool("Delta", false);
    GetParam(2)->InitEnum("Learn mode", 0, {"Auto", "From Play to Stop"});
    GetParam(3)->InitFrequency("Lower Limit", 20.0, 20.0, 1000.0, 0.1);
  }

  bool HandleEditorMessage(std::int32_t, std::int32_t, std::int32_t dataSize, const void* data) override {
    if (dataSize < 0) std::abort();
    const auto* bytes = static_cast<const volatile std::uint8_t*>(data);
    std::uint8_t sum = 0;
    for (std::int32_t i = 0; i < dataSize; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    if (bytes[dataSize] != 0) std::abort();
    return sum != 0;
  }

private:
  static vardel::PluginConfig Config() {
    vardel::PluginConfig config;
    config.paramCount = 4;
    return config;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Editor editor;
  static vardel::webview::RecordingWebView view;
  editor.AttachWebView(&view);
  view.PostMessage(std::string_view(reinterpret_cast<const char*>(data), size));
  view.ClearScripts();
  return 0;
}
