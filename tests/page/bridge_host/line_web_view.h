#pragma once
// A web view whose page lives in another process: every script and document the plug-in hands
// over is written as one JSON line to an output stream, and the other side (a browser driver)
// reports readiness, completed loads and the page's posted messages back through the listener.
//
// Lines written:
//   {"event":"script","script":"<the script>"}
//   {"event":"load","html":"<the document>"}
// Text that is not valid UTF-8 is written with U+FFFD in place of the bad bytes, so one damaged
// string never breaks the line protocol.

#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/webview/web_view.h"

namespace vardel::test {

// Writes one compact JSON object as one line and flushes it, so the reader sees it at once.
void WriteJsonLine(std::ostream& out, const nlohmann::json& line);

class LineWebView final : public webview::WebView {
public:
  explicit LineWebView(std::ostream& out) : out_(out) {}
  ~LineWebView() override;
  LineWebView(const LineWebView&) = delete;
  LineWebView& operator=(const LineWebView&) = delete;

  void EvaluateJavaScript(std::string_view script) override;
  void LoadHtml(std::string_view html) override;
  void SetListener(webview::WebViewListener* listener) override { listener_ = listener; }

  // What the browser side reports; each reaches the listener, if any.
  void ReportReady();
  void ReportPageLoaded();
  void PostMessage(std::string_view json);

private:
  std::ostream& out_;
  webview::WebViewListener* listener_ = nullptr;
};

}  // namespace vardel::test
