/*
 * Tests RecordingWebView, a web view that records the documents and scripts it is given and
 * reports readiness, finished loads, page messages and its own destruction to the one listener set
 * with SetListener. A null listener stops delivery. CompleteLoad reports only when a LoadHtml is
 * still pending. The dropScriptsWhileLoading option decides whether scripts evaluated between
 * LoadHtml and CompleteLoad are kept or discarded and counted. Tests drive the view by hand and
 * then compare the recorded lists.
 */
#include "platform/webview/recording_web_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardel::webview {
namespace {

// Turns each callback into a string, so one vector comparison checks both which callbacks came and
// their order.
struct EventLog final : WebViewListener {
  std::vector<std::string> events;
  void OnWebViewReady() override { events.push_back("ready"); }
  void OnPageLoaded() override { events.push_back("loaded"); }
  void OnPageMessage(std::string_view json) override { events.push_back("msg " + std::string(json)); }
  void OnWebViewDestroyed() override { events.push_back("destroyed"); }
};

TEST(RecordingWebView, KeepsScriptsAndDocumentsInOrderAndReportsToItsListener) {
  RecordingWebView view;
  EventLog log;
  view.SetListener(&log);

  view.ReportReady();
  view.LoadHtml("<p>a</p>");
  view.EvaluateJavaScript("A()");
  view.CompleteLoad();
  view.CompleteLoad();  // nothing pending: no second report
  view.EvaluateJavaScript("B()");
  view.PostMessage(R"({"msg":"SPVFUI"})");

  EXPECT_EQ(view.Scripts(), (std::vector<std::string>{"A()", "B()"}));
  EXPECT_EQ(view.LoadedDocuments(), std::vector<std::string>{"<p>a</p>"});
  EXPECT_EQ(log.events, (std::vector<std::string>{"ready", "loaded", R"(msg {"msg":"SPVFUI"})"}));

  // Detaching with nullptr must stop delivery, so the message posted next leaves the log at its
  // three earlier events.
  view.SetListener(nullptr);
  view.PostMessage("{}");
  EXPECT_EQ(log.events.size(), 3u);
}

TEST(RecordingWebView, TellsItsListenerWhenItIsDestroyed) {
  EventLog log;
  {
    // The view's destructor reports to the listener still set when the scope ends.
    RecordingWebView view;
    view.SetListener(&log);
  }
  EXPECT_EQ(log.events, std::vector<std::string>{"destroyed"});
}

TEST(RecordingWebView, DropsScriptsWhileLoadingOnlyWhenAskedTo) {
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop);
    RecordingWebView view({.dropScriptsWhileLoading = drop});
    view.LoadHtml("<p></p>");
    view.EvaluateJavaScript("during()");
    // Whether a script is droppable is recorded with it and read back through IsDroppable.
    view.EvaluateDroppableJavaScript("frameDuring()");
    view.CompleteLoad();
    view.EvaluateJavaScript("after()");
    view.EvaluateDroppableJavaScript("frameAfter()");
    // With dropping on, both kinds of script sent during the load are discarded, not only the
    // droppable one, so two are counted.
    const std::vector<std::string> expected =
        drop ? std::vector<std::string>{"after()", "frameAfter()"}
             : std::vector<std::string>{"during()", "frameDuring()", "after()", "frameAfter()"};
    EXPECT_EQ(view.Scripts(), expected);
    EXPECT_EQ(view.DroppedScriptCount(), drop ? 2u : 0u);
    // IsDroppable indexes the kept scripts. With dropping on, index 0 is after() and index 1 is
    // frameAfter().
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(view.IsDroppable(i), expected[i].starts_with("frame")) << i;
  }
}

}  // namespace
}  // namespace vardel::webview
