// The process view against a stand-in program (fake_editor_view.sh) that plays the view's part:
// what reaches the listener, that no process is left behind whatever the program does, and that
// no call waits for a program that is stopped or hung.

#include "platform/webview/process_web_view.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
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
    ViewProcessOptions options;
    options.title = std::move(title);
    return Start(mode, std::move(options));
  }
  std::unique_ptr<ProcessWebView> Start(const char* mode, ViewProcessOptions options) {
    ::setenv("FAKE_VIEW_MODE", mode, 1);
    options.program = VARDEL_FAKE_EDITOR_VIEW;
    options.width = 800;
    options.height = 600;
    std::string error;
    auto view = ProcessWebView::Start(options, &error);
    EXPECT_NE(view, nullptr) << error;
    if (view) view->SetListener(&listener);
    return view;
  }

  // Serves the view's socket and ticks its timer, as a host's run loop would, until done() or the
  // connection ends.
  bool Pump(ProcessWebView& view, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (!view.IsConnected() || std::chrono::steady_clock::now() > deadline) return done();
      pollfd p{view.Fd(), POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) Timed([&] { view.OnReadable(); });
      Timed([&] { view.OnTick(); });
    }
    return true;
  }

  // Ticks a view whose connection has ended until its program has been reaped.
  bool TickUntilEnded(ProcessWebView& view) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!view.HasEnded() && std::chrono::steady_clock::now() < deadline) {
      Timed([&] { view.OnTick(); });
      std::this_thread::sleep_for(10ms);
    }
    return view.HasEnded();
  }

  // Runs a call into the view and keeps the longest time one took.
  template <class Call>
  void Timed(Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    longestCall = std::max(longestCall, std::chrono::steady_clock::now() - start);
  }

  Listener listener;
  std::chrono::steady_clock::duration longestCall{};
};

// A bound far above what a call that never waits takes, even under the sanitizers, and far below
// what waiting for a view would.
constexpr auto kPromptCall = 100ms;

// A script of about `bytes` bytes that the echoing stand-in hands back as it came.
std::string Script(const char* name, int index, std::size_t bytes) {
  std::string script = std::string("{\"") + name + "\":" + std::to_string(index) + ",\"pad\":\"";
  script.append(bytes, 'x');
  return script + "\"}";
}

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

// A program that dies, is killed, gives up, speaks another protocol version, or never starts: the
// connection ends, the listener hears the view is gone, the reason says how the program ended, and
// nothing is left running.
TEST_F(ProcessWebViewTest, AViewThatGoesAwayIsReapedAndReported) {
  struct Case {
    const char* mode;
    int ready;
    const char* reason;
  };
  for (const Case& c : {Case{"dies", 1, "ended with status 3"}, Case{"killed", 1, "signal 9 (SIGKILL)"},
                        Case{"gives-up", 1, "status 1 after reporting: the page keeps crashing"},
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
    ASSERT_TRUE(TickUntilEnded(*view));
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

// With SIGCHLD ignored the kernel reaps the program: its status is gone, which the reason says
// instead of nothing, and both an end and a close still leave no process.
TEST_F(ProcessWebViewTest, AHostIgnoringSigchldLosesOnlyTheExitStatus) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGCHLD, &ignore, &previous);
  auto dies = Start("dies");
  ASSERT_NE(dies, nullptr);
  const pid_t diedPid = dies->Pid();
  EXPECT_FALSE(Pump(*dies, [] { return false; }));
  EXPECT_EQ(listener.ready, 1);
  ASSERT_TRUE(TickUntilEnded(*dies));
  EXPECT_NE(dies->ExitReason().find("exit status is unknown"), std::string::npos) << dies->ExitReason();
  EXPECT_EQ(dies->ExitReason().find("killed"), std::string::npos) << dies->ExitReason();

  listener = Listener{};
  auto closed = Start("echo");
  ASSERT_NE(closed, nullptr);
  ASSERT_TRUE(Pump(*closed, [&] { return listener.ready == 1; }));
  const pid_t closedPid = closed->Pid();
  closed.reset();
  ::sigaction(SIGCHLD, &previous, nullptr);
  EXPECT_FALSE(ProcessExists(diedPid));
  EXPECT_FALSE(ProcessExists(closedPid));
}

TEST_F(ProcessWebViewTest, AViewThatIgnoresItsSocketClosingIsKilled) {
  auto view = Start("deaf");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump(*view, [&] { return listener.ready == 1; }));
  const pid_t pid = view->Pid();
  view.reset();
  EXPECT_FALSE(ProcessExists(pid));
}

// A stopped view (SIGSTOP here; a hung one in a user's case) takes nothing. Every call returns at
// once; what it could not take waits, and reaches the page whole and in order once it reads again.
TEST_F(ProcessWebViewTest, LinesAStoppedViewCannotTakeWaitAndArriveInOrder) {
  auto view = Start("echo");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump(*view, [&] { return listener.ready == 1; }));
  ASSERT_EQ(::kill(view->Pid(), SIGSTOP), 0);
  std::vector<std::string> sent;
  for (int i = 0; i < 400; ++i) {  // far more than a socket holds
    sent.push_back(Script("line", i, 1000));
    Timed([&] { view->EvaluateJavaScript(sent.back()); });
    if (i % 50 == 0) Timed([&] { view->OnTick(); });
  }
  EXPECT_GT(view->QueuedBytes(), 100000u);
  EXPECT_TRUE(view->IsConnected());
  EXPECT_LT(longestCall, kPromptCall);

  ASSERT_EQ(::kill(view->Pid(), SIGCONT), 0);
  ASSERT_TRUE(Pump(*view, [&] { return listener.messages.size() == sent.size(); })) << listener.messages.size();
  EXPECT_EQ(listener.messages, sent);
  EXPECT_EQ(view->QueuedBytes(), 0u);
  EXPECT_EQ(view->DamagedLineCount(), 0u);
}

// Frames of a moving display go while the view reads (every one arrives), and are dropped, whole,
// while it does not: what the page then gets is a run of whole frames followed by what had to wait.
TEST_F(ProcessWebViewTest, FramesAViewCannotTakeAreDroppedWholeNotQueued) {
  auto view = Start("echo");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump(*view, [&] { return listener.ready == 1; }));
  for (int i = 0; i < 20; ++i) {
    view->EvaluateDroppableJavaScript(Script("frame", i, 4000));
    ASSERT_TRUE(Pump(*view, [&] { return listener.messages.size() == static_cast<std::size_t>(i) + 1; }));
    EXPECT_EQ(listener.messages.back(), Script("frame", i, 4000));
  }

  listener.messages.clear();
  ASSERT_EQ(::kill(view->Pid(), SIGSTOP), 0);
  constexpr int kFrames = 300;  // about 1.2 MB: several socketfuls
  for (int i = 0; i < kFrames; ++i) Timed([&] { view->EvaluateDroppableJavaScript(Script("frame", i, 4000)); });
  // At most the rest of the one frame the socket took in part waits.
  EXPECT_LT(view->QueuedBytes(), 4100u);
  const std::string after = Script("value", 1, 10);
  Timed([&] { view->EvaluateJavaScript(after); });
  EXPECT_LT(longestCall, kPromptCall);

  ASSERT_EQ(::kill(view->Pid(), SIGCONT), 0);
  ASSERT_TRUE(Pump(*view, [&] { return !listener.messages.empty() && listener.messages.back() == after; }));
  const std::size_t frames = listener.messages.size() - 1;
  EXPECT_GT(frames, 0u);
  EXPECT_LT(frames, static_cast<std::size_t>(kFrames));
  for (std::size_t i = 0; i < frames; ++i) EXPECT_EQ(listener.messages[i], Script("frame", static_cast<int>(i), 4000));
  EXPECT_EQ(view->DamagedLineCount(), 0u);
}

// A view that leaves what it was sent unread is given up from a tick, after giveUpAfter and not
// before; a stopped view that is sent nothing, or that reads again in time, is kept.
TEST_F(ProcessWebViewTest, AViewThatReadsNothingForAWhileIsGivenUpFromATick) {
  ViewProcessOptions options;
  options.giveUpAfter = 300ms;
  auto view = Start("echo", options);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump(*view, [&] { return listener.ready == 1; }));
  const pid_t pid = view->Pid();
  const auto tickFor = [&](std::chrono::milliseconds span) {
    for (const auto end = std::chrono::steady_clock::now() + span; std::chrono::steady_clock::now() < end;) {
      Timed([&] { view->OnTick(); });
      std::this_thread::sleep_for(10ms);
    }
  };
  const auto fill = [&] {
    for (int i = 0; i < 300; ++i) Timed([&] { view->EvaluateDroppableJavaScript(Script("frame", i, 4000)); });
  };

  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  tickFor(600ms);
  EXPECT_TRUE(view->IsConnected()) << "nothing was refused";
  fill();
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  tickFor(600ms);
  EXPECT_TRUE(view->IsConnected()) << "it read again in time";

  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  const auto refused = std::chrono::steady_clock::now();  // the socket refuses from within fill()
  fill();
  while (view->IsConnected() && std::chrono::steady_clock::now() - refused < 5s) {
    Timed([&] { view->OnTick(); });
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - refused, 300ms);
  EXPECT_FALSE(view->IsConnected());
  EXPECT_EQ(listener.destroyed, 1);
  ASSERT_TRUE(TickUntilEnded(*view));
  EXPECT_EQ(view->ExitReason(), "the editor view stopped reading");
  EXPECT_FALSE(ProcessExists(pid));
  EXPECT_LT(longestCall, kPromptCall);
}

// The end of a program is reaped on later ticks, never waited for: one that closed its end but
// lives on is killed once its grace has passed. A view destroyed meanwhile, or one whose program
// is stopped, still leaves no process, at once.
TEST_F(ProcessWebViewTest, AnEndIsReapedOnLaterTicksAndKilledAfterItsGrace) {
  ViewProcessOptions options;
  options.exitGrace = 400ms;
  auto view = Start("hangs-up", options);
  ASSERT_NE(view, nullptr);
  const pid_t pid = view->Pid();
  EXPECT_FALSE(Pump(*view, [] { return false; }));
  const auto ended = std::chrono::steady_clock::now();
  EXPECT_EQ(listener.ready, 1);
  EXPECT_FALSE(view->HasEnded());
  EXPECT_EQ(view->ExitReason(), "");
  while (!view->HasEnded() && std::chrono::steady_clock::now() - ended < 5s) {
    Timed([&] { view->OnTick(); });
    if (std::chrono::steady_clock::now() - ended < 300ms) {
      EXPECT_TRUE(ProcessExists(pid)) << "killed within its grace";
    }
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(view->HasEnded());
  EXPECT_NE(view->ExitReason().find("closed its connection but did not end, and was killed"), std::string::npos)
      << view->ExitReason();
  EXPECT_FALSE(ProcessExists(pid));
  EXPECT_LT(longestCall, kPromptCall);

  const struct {
    const char* name;
    const char* mode;
    bool stop;
  } left[] = {{"an ended connection within its grace", "hangs-up", false}, {"a stopped program", "echo", true}};
  for (const auto& c : left) {
    SCOPED_TRACE(c.name);
    listener = Listener{};
    auto leftView = Start(c.mode, options);
    ASSERT_NE(leftView, nullptr);
    const pid_t leftPid = leftView->Pid();
    if (c.stop) {
      ASSERT_TRUE(Pump(*leftView, [&] { return listener.ready == 1; }));
      ASSERT_EQ(::kill(leftPid, SIGSTOP), 0);
    } else {
      EXPECT_FALSE(Pump(*leftView, [] { return false; }));
    }
    Timed([&] { leftView.reset(); });
    EXPECT_FALSE(ProcessExists(leftPid));
    EXPECT_LT(longestCall, kPromptCall);
  }
}

// The run loop may watch the descriptor until the owner unregisters it, after the connection has
// ended: it stays open, the same socket, until the view is destroyed, and reads as ended (so a
// host's loop calls the owner, which then unregisters it).
TEST_F(ProcessWebViewTest, TheDescriptorOutlivesTheConnectionUntilTheViewGoes) {
  auto view = Start("echo");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Pump(*view, [&] { return listener.ready == 1; }));
  const int fd = view->Fd();
  struct stat registered {};
  ASSERT_EQ(::fstat(fd, &registered), 0);
  const auto sameSocket = [&] {
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_ino == registered.st_ino && now.st_dev == registered.st_dev;
  };
  // Given up inside a call: more than the queue holds for a view that reads nothing.
  ASSERT_EQ(::kill(view->Pid(), SIGSTOP), 0);
  const std::string line(1 << 20, 'x');
  for (int i = 0; i < 20 && view->IsConnected(); ++i) view->EvaluateJavaScript(line);
  EXPECT_FALSE(view->IsConnected());
  EXPECT_EQ(view->Fd(), -1);
  EXPECT_TRUE(sameSocket());
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 1);
  EXPECT_EQ(p.revents & POLLNVAL, 0);
  view->OnReadable();
  EXPECT_TRUE(sameSocket());
  ASSERT_TRUE(TickUntilEnded(*view));
  EXPECT_EQ(view->ExitReason(), "the editor view stopped reading");
  EXPECT_TRUE(sameSocket());
  view.reset();
  EXPECT_FALSE(sameSocket());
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
