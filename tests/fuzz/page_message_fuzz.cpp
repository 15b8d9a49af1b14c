// Feeds arbitrary text to the page-message handler of the plug-in, as a damaged or hostile page
// could post it: controls, tagged messages (presets, user presets, preferences, resizing, new
// learnings), and anything else. Nothing may crash, leak or write outside the settings folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/webview/recording_web_view.h"
#include "sandboxed_plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vardel::webview::RecordingWebView view;
  auto& [root, plugin] = vardel::fuzz::TheSandboxedPlugin();
  plugin->AttachWebView(&view);
  view.PostMessage(std::string_view(reinterpret_cast<const char*>(data), size));
  view.ClearScripts();
  for (const auto& entry : std::filesystem::directory_iterator(root))
    if (entry.path().filename() != "VardelOrvanthe") std::abort();
  return 0;
}
