// The process view against a stand-in program (fake_editor_view.sh) that plays the view's part:
// what reaches the listener, and that no process is left behind whatever the program does.

#include "platform/webview/process_web_view.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vardel::webview {
namespace {

using namespace std::chrono_literals;

struct Listener : WebViewListener {
  int ready = 0;
  int loaded = 0;
  int destroyed = 0;
  std::vector<std::string> messages;
  void OnWebViewReady() override { ++ready; }
  void OnPageLoaded() override { ++loaded; }
  void OnPageMessage(std::string_view json) override { messages.emplace_back(json); }
  void OnWebViewDestroyed() override { ++destroyed; }
};

bool ProcessExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

class ProcessWebViewTest : public ::testing::Test {
protected:
  std::unique_ptr<ProcessWebView> Start(const char* mode, std::string title = {}) {
    ::setenv("FAKE_VIEW_MODE", mode, 1);
    ViewProcessOptions options;
    options.program = VARDEL_FAKE_EDITOR_VIEW;
    options.width = 800;
    options.height = 600;
    options.title = std::move(title);
    std::string error;
    auto view = ProcessWebView::Start(options, &error);
    EXPECT_NE(view, nullptr) << error;
    if (view) view->SetListener(&listener);
    return view;
  }

  // Serves the view's socket, as a host's run loop would, until done() or the connection ends.
  static bool Pump(ProcessWebView& view, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (!view.IsConnected() || std::chrono::steady_clock::now() > deadline) return done();
      pollfd p{view.Fd(), POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) view.OnReadable();
    }
    return true;
  }

  Listener listener;
};

TEST_F(ProcessWebViewTest, ReportsReadinessLoadsAndMessagesAndDropsScriptsWhileLoading) {
  auto view = Start("echo");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump(*view, [&] { return listener.ready == 1; }));
  view->LoadHtml("<p>page\nwith two lines</p>");
  EXPECT_TRUE(view->IsLoading());
  view->EvaluateJavaScript("{\"dropped\":true}");  // lands in no page
  ASSERT_TRUE(Pump(*view, [&] { return listener.loaded == 1; }));
  view->EvaluateJavaScript("{\"msg\":\"SPVFUI\",\"paramIdx\":0,\"value\":0.25}");
  view->SetSize(912, 684);
  ASSERT_TRUE(Pump(*view, [&] { return listener.messages.size() == 2; }));
  EXPECT_EQ(listener.messages[0], "{\"msg\":\"SPVFUI\",\"paramIdx\":0,\"value\":0.25}");
  EXPECT_EQ(listener.messages[1], "{\"size\":\"912 684\"}");
  EXPECT_EQ(view->DamagedLineCount(), 0u);

  const pid_t pid = view->Pid();
  view.reset();
  EXPECT_EQ(listener.destroyed, 1);
  EXPECT_FALSE(ProcessExists(pid)) << "the program ends with its socket and is reaped";
}

TEST_F(ProcessWebViewTest, DamagedLinesAreIgnoredAndWhatFollowsStillArrives) {
  auto view = Start("damaged");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump(*view, [&] { return listener.messages.size() == 1; }));
  EXPECT_EQ(listener.ready, 1);
  EXPECT_EQ(listener.messages[0], "{\"msg\":\"after\"}");
  EXPECT_EQ(view->DamagedLineCount(), 3u);
  EXPECT_TRUE(view->IsConnected());
}

// A program that dies, gives up saying why, speaks another protocol version, or never starts: the
// connection ends, the listener hears the view is gone, and nothing is left running.
TEST_F(ProcessWebViewTest, AViewThatGoesAwayIsReapedAndReported) {
  struct Case {
    const char* mode;
    int ready;
    const char* reason;
  };
  for (const Case& c : {Case{"dies", 1, ""}, Case{"gives-up", 1, "the web engine crashed 3 times"},
                        Case{"other-version", 0, "protocol version 99"}, Case{"missing-runtime", 0, "status 127"}}) {
    SCOPED_TRACE(c.mode);
    listener = Listener{};
    auto view = Start(c.mode);
    ASSERT_NE(view, nullptr);
    const pid_t pid = view->Pid();
    EXPECT_FALSE(Pump(*view, [] { return false; }));
    EXPECT_FALSE(view->IsConnected());
    EXPECT_EQ(view->Fd(), -1);
    EXPECT_EQ(listener.ready, c.ready);
    EXPECT_EQ(listener.destroyed, 1);
    EXPECT_NE(view->ExitReason().find(c.reason), std::string::npos) << view->ExitReason();
    EXPECT_FALSE(ProcessExists(pid));
    view->EvaluateJavaScript("nothing happens");
    view->LoadHtml("<p>nor here</p>");
    EXPECT_FALSE(view->IsLoading());
  }
}

// The window title is the plug-in's to give, as one argument however many words it has.
TEST_F(ProcessWebViewTest, TheProgramIsToldItsPlaceSizeAndTitle) {
  const struct {
    const char* title;
    const char* arguments;
  } cases[] = {
      {"", "--socket-fd|3|--parent|0|--size|800x600|"},
      {"A plug-in's editor", "--socket-fd|3|--parent|0|--size|800x600|--title|A plug-in's editor|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    listener.messages.clear();
    auto view = Start("arguments", c.title);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Pump(*view, [&] { return listener.messages.size() == 1; }));
    EXPECT_EQ(listener.messages[0], c.arguments);
  }
}

TEST_F(ProcessWebViewTest, AViewThatIgnoresItsSocketClosingIsKilled) {
  auto view = Start("deaf");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump(*view, [&] { return listener.ready == 1; }));
  const pid_t pid = view->Pid();
  view.reset();
  EXPECT_FALSE(ProcessExists(pid));
}

TEST(ProcessWebView, AProgramThatCannotStartGivesNoViewAndAReason) {
  ViewProcessOptions options;
  options.program = "/nonexistent/editor-view";
  std::string error;
  EXPECT_EQ(ProcessWebView::Start(options, &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/editor-view"), std::string::npos) << error;
}

}  // namespace
}  // namespace vardel::webview
