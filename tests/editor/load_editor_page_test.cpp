/*
 * Drives LoadEditorPage through a web-view editor whose page-load hook calls it. Each ready report
 * from the view must load the whole built document byte for byte, and a call with no attached view
 * must load nothing.
 */
#include "editor/load_editor_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "editor/editor_page.h"
#include "platform/framework/web_view_editor_delegate.h"
#include "platform/webview/recording_web_view.h"

namespace vardel {
namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LoadEditorPage, EveryReadyViewLoadsTheWholeBuiltDocument) {
  const std::string built = ReadFile(VARDEL_EDITOR_PAGE_HTML);
  // The stored page must be as long as the built file, or the comparison of loaded documents below
  // cannot pass.
  ASSERT_EQ(built.size(), kEditorPageSize);

  PluginConfig config;
  WebViewEditorDelegate editor(config, InstanceInfo{});
  webview::RecordingWebView view;
  editor.SetPageLoadHook([&editor] { LoadEditorPage(editor); });
  editor.AttachWebView(&view);

  view.ReportReady();
  view.ReportReady();  // macOS' first opening reports twice; each run decodes the page anew
  ASSERT_EQ(view.LoadedDocuments().size(), 2u);
  for (const std::string& document : view.LoadedDocuments()) EXPECT_TRUE(document == built);

  editor.DetachWebView();
  LoadEditorPage(editor);  // no view: nothing to load into
  EXPECT_EQ(view.LoadedDocuments().size(), 2u);
}

}  // namespace
}  // namespace vardel
