/*
 * Script and page calls are written as JSON lines to the stream, and browser reports are passed to
 * the listener only when one is set.
 */
#include "line_web_view.h"

#include <string>

namespace vardel::test {

void WriteJsonLine(std::ostream& out, const nlohmann::json& line) {
  // The -1 indent gives a single line with no newlines inside it, and the replace handler puts
  // U+FFFD in place of invalid UTF-8 instead of throwing.
  out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  out.flush();
}

LineWebView::~LineWebView() {
  // The listener is told before the view goes.
  if (listener_) listener_->OnWebViewDestroyed();
}

void LineWebView::EvaluateJavaScript(std::string_view script) {
  WriteJsonLine(out_, {{"event", "script"}, {"script", std::string(script)}});
}

void LineWebView::LoadHtml(std::string_view html) {
  WriteJsonLine(out_, {{"event", "load"}, {"html", std::string(html)}});
}

void LineWebView::ReportReady() {
  if (listener_) listener_->OnWebViewReady();
}

void LineWebView::ReportPageLoaded() {
  if (listener_) listener_->OnPageLoaded();
}

void LineWebView::PostMessage(std::string_view json) {
  if (listener_) listener_->OnPageMessage(json);
}

}  // namespace vardel::test
