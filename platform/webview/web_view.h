#pragma once
// The few operations the editor bridge needs of a platform web view (WKWebView, WebView2 or a test
// double). Everything here runs on the UI thread: a platform view marshals its own callbacks there.

#include <string_view>

namespace vardel::webview {

// Receives what the page and the view report. The editor delegate implements it.
class WebViewListener {
public:
  virtual ~WebViewListener() = default;

  // The view exists and can load a page.
  virtual void OnWebViewReady() = 0;
  // A load of a page completed successfully (a failed load reports nothing).
  virtual void OnPageLoaded() = 0;
  // The page posted a message through IPlugSendMsg; `json` is its UTF-8 JSON text.
  virtual void OnPageMessage(std::string_view json) = 0;
  // The view is being destroyed: forget it, call nothing on it any more.
  virtual void OnWebViewDestroyed() {}
};

class WebView {
public:
  virtual ~WebView() = default;

  // Runs one script in the page, asynchronously, in the order of the calls. No result is read.
  virtual void EvaluateJavaScript(std::string_view script) = 0;
  // The same for a script that the next of its kind replaces (a frame of a moving display): a view
  // that cannot take it at once may drop it rather than let it wait. Views that never wait run it.
  virtual void EvaluateDroppableJavaScript(std::string_view script) { EvaluateJavaScript(script); }
  // Replaces the page with an HTML document held in memory (no base URL, no file, no network).
  virtual void LoadHtml(std::string_view html) = 0;
  // Where readiness, completed loads and posted messages go; nullptr detaches. A view reports its
  // own destruction to its listener (OnWebViewDestroyed), so the editor never calls a dead view.
  virtual void SetListener(WebViewListener* listener) = 0;
};

}  // namespace vardel::webview
