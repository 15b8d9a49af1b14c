/*
 * Records what a test's web view is handed and passes test-driven events to the listener; every
 * listener call is skipped while no listener is set.
 */
#include "platform/webview/recording_web_view.h"

namespace vardel::webview {

RecordingWebView::~RecordingWebView() {
  if (listener_) listener_->OnWebViewDestroyed();
}

void RecordingWebView::EvaluateJavaScript(std::string_view script) {
  if (options_.dropScriptsWhileLoading && loading_) {
    ++dropped_;
    return;
  }
  scripts_.emplace_back(script);
  droppable_.push_back(false);
}

void RecordingWebView::EvaluateDroppableJavaScript(std::string_view script) {
  const std::size_t before = scripts_.size();
  EvaluateJavaScript(script);
  // A script dropped while loading leaves scripts_ unchanged, so the size check keeps the mark off
  // the previous script.
  if (scripts_.size() > before) droppable_.back() = true;
}

void RecordingWebView::LoadHtml(std::string_view html) {
  documents_.emplace_back(html);
  loading_ = true;
}

void RecordingWebView::ReportReady() {
  if (listener_) listener_->OnWebViewReady();
}

void RecordingWebView::CompleteLoad() {
  // Without a LoadHtml since the last completion, nothing is reported.
  if (!loading_) return;
  loading_ = false;
  if (listener_) listener_->OnPageLoaded();
}

void RecordingWebView::PostMessage(std::string_view json) {
  if (listener_) listener_->OnPageMessage(json);
}

}  // namespace vardel::webview
