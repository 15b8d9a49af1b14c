// Feeds arbitrary text to the page-message handler of the plug-in, as a damaged or hostile page
// could post it: controls, tagged messages (presets, user presets, preferences, resizing, new
// learnings), and anything else. Nothing may crash, leak or leave the settings folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/webview/recording_web_view.h"
#include "plugin/vardel_orvanthe.h"

namespace {

struct Fixture {
  std::filesystem::path root;
  vardel::webview::RecordingWebView view;
  std::unique_ptr<vardel::VardelOrvanthe> plugin;
};

Fixture& Get() {
  static Fixture fixture = [] {
    Fixture f;
    // Keep the fuzzer away from the real user's settings folder.
    std::string folder = (std::filesystem::temp_directory_path() / "vardel-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    f.root = folder;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    f.plugin = vardel::NewPluginInstance(vardel::InstanceInfo{});
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Get().root, ignored);
    });
    return f;
  }();
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& f = Get();
  f.plugin->AttachWebView(&f.view);
  f.view.PostMessage(std::string_view(reinterpret_cast<const char*>(data), size));
  f.view.ClearScripts();
  // Whatever a page message saved stays inside the settings folder.
  for (const auto& entry : std::filesystem::directory_iterator(f.root))
    if (entry.path().filename() != "VardelOrvanthe") std::abort();
  return 0;
}
