#pragma once
// A web view without a page: it keeps every script and document it is given, in order, and lets a
// test play the part of the page (post messages) and of the platform (report readiness and loads).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/webview/web_view.h"

namespace vardel::webview {

class RecordingWebView final : public WebView {
public:
  struct Options {
    // WKWebView behaviour: scripts handed over while a page load is in progress are dropped.
    bool dropScriptsWhileLoading = false;
  };

  RecordingWebView() = default;
  explicit RecordingWebView(Options options) : options_(options) {}
  ~RecordingWebView() override;
  RecordingWebView(const RecordingWebView&) = delete;
  RecordingWebView& operator=(const RecordingWebView&) = delete;

  void EvaluateJavaScript(std::string_view script) override;
  // Kept like any script (this view never has to drop one), and marked as droppable.
  void EvaluateDroppableJavaScript(std::string_view script) override;
  void LoadHtml(std::string_view html) override;
  void SetListener(WebViewListener* listener) override { listener_ = listener; }

  // Platform side, driven by the test.
  void ReportReady();
  // Completes the pending load (if any) and reports it to the listener.
  void CompleteLoad();
  // Page side: IPlugSendMsg as the page would call it, already serialised to JSON text.
  void PostMessage(std::string_view json);

  const std::vector<std::string>& Scripts() const noexcept { return scripts_; }
  const std::vector<std::string>& LoadedDocuments() const noexcept { return documents_; }
  std::size_t DroppedScriptCount() const noexcept { return dropped_; }
  // Whether Scripts()[index] was handed over as droppable.
  bool IsDroppable(std::size_t index) const { return droppable_.at(index); }
  bool IsLoading() const noexcept { return loading_; }
  void ClearScripts() {
    scripts_.clear();
    droppable_.clear();
  }

private:
  Options options_{};
  WebViewListener* listener_ = nullptr;
  std::vector<std::string> scripts_;
  std::vector<bool> droppable_;  // one per script
  std::vector<std::string> documents_;
  std::size_t dropped_ = 0;
  bool loading_ = false;
};

}  // namespace vardel::webview
