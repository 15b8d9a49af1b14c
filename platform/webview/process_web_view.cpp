#include "platform/webview/process_web_view.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/webview/default_signals_spawn.h"

extern char** environ;

namespace vardel::webview {
namespace {

// Page messages are small; anything near this is not from our page.
constexpr std::size_t kMaxIncomingLineBytes = std::size_t{1} << 20;
// How long the UI thread waits for a view that has stopped reading before giving it up.
constexpr int kSendTimeoutMs = 5000;
// How long a closing view may take to end before it is killed.
constexpr auto kExitGrace = std::chrono::milliseconds(2000);
// The descriptor the view program finds its end of the socket on.
constexpr int kViewSocketFd = 3;

std::string SystemError(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

}  // namespace

std::unique_ptr<ProcessWebView> ProcessWebView::Start(const ViewProcessOptions& options, std::string* error) {
  auto fail = [error](std::string reason) -> std::unique_ptr<ProcessWebView> {
    if (error) *error = std::move(reason);
    return nullptr;
  };
  int sv[2];
  // Close-on-exec: another instance's view program must never inherit this socket, or this
  // view would not see its end close.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return fail(SystemError("socketpair", errno));
  int childEnd = sv[1];
  if (childEnd == kViewSocketFd) {
    // dup2 onto itself would keep close-on-exec set; move it out of the way first.
    childEnd = ::fcntl(sv[1], F_DUPFD_CLOEXEC, 10);
    ::close(sv[1]);
    if (childEnd < 0) {
      ::close(sv[0]);
      return fail(SystemError("fcntl", errno));
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The host's standard output may be its own protocol (as in the test host): keep it clean.
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  posix_spawn_file_actions_adddup2(&actions, childEnd, kViewSocketFd);

  // Hosts may block or ignore signals (SIGPIPE, SIGCHLD); the view starts with the defaults.
  const DefaultSignalsSpawn defaultSignals;

  std::vector<std::string> arguments = {options.program,
                                        "--socket-fd",
                                        std::to_string(kViewSocketFd),
                                        "--parent",
                                        std::to_string(options.parentWindow),
                                        "--size",
                                        std::to_string(options.width) + "x" + std::to_string(options.height)};
  if (!options.title.empty()) {
    arguments.emplace_back("--title");
    arguments.push_back(options.title);
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, options.program.c_str(), &actions, defaultSignals.Attributes(), argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(childEnd);
  if (spawned != 0) {
    ::close(sv[0]);
    return fail(SystemError(options.program.c_str(), spawned));
  }
  ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  std::unique_ptr<ProcessWebView> view(new ProcessWebView(sv[0], pid));
  view->Send("hello", std::to_string(kViewProtocolVersion));
  return view;
}

ProcessWebView::ProcessWebView(int fd, pid_t pid) : fd_(fd), pid_(pid), reader_(kMaxIncomingLineBytes) {}

ProcessWebView::~ProcessWebView() {
  if (listener_) listener_->OnWebViewDestroyed();
  listener_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  Reap();
}

void ProcessWebView::EvaluateJavaScript(std::string_view script) {
  if (loading_) return;
  Send("script", script);
}

void ProcessWebView::LoadHtml(std::string_view html) {
  if (fd_ < 0) return;
  loading_ = true;
  Send("load", html);
}

void ProcessWebView::SetSize(int width, int height) {
  Send("size", std::to_string(width) + " " + std::to_string(height));
}

void ProcessWebView::SetVisible(bool visible) { Send("visible", visible ? "1" : "0"); }

void ProcessWebView::Send(std::string_view verb, std::string_view payload) {
  if (fd_ < 0 || writeClosed_) return;
  const std::string line = EncodeViewLine(verb, payload);
  std::size_t done = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendTimeoutMs);
  while (done < line.size()) {
    const ssize_t n = ::send(fd_, line.data() + done, line.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() > 0) {
        pollfd p{fd_, POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready > 0 || (ready < 0 && errno == EINTR)) continue;  // the next send tells what happened
      }
      Disconnect("the editor view stopped reading");
      return;
    }
    // The view has closed its end: what it sent before still waits to be read, and the read
    // side then finds the end of the stream.
    writeClosed_ = true;
    return;
  }
}

void ProcessWebView::OnReadable() {
  bool ended = false;
  char buffer[65536];
  while (fd_ >= 0) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      reader_.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    ended = true;  // end of stream or a broken connection
    break;
  }
  while (fd_ >= 0) {
    const auto line = reader_.NextLine();
    if (!line) break;
    const auto decoded = DecodeViewLine(*line);
    if (!decoded) {
      ++damaged_;
      continue;
    }
    Dispatch(*decoded);
  }
  if (ended && fd_ >= 0) Disconnect("");
}

void ProcessWebView::Dispatch(const ViewLine& line) {
  if (!greeted_) {
    if (line.verb == "hello" && line.payload == std::to_string(kViewProtocolVersion)) {
      greeted_ = true;
    } else if (line.verb == "hello") {
      Disconnect("the editor view speaks protocol version " + line.payload.substr(0, 16));
    } else {
      ++damaged_;
    }
    return;
  }
  if (line.verb == "ready") {
    if (listener_) listener_->OnWebViewReady();
  } else if (line.verb == "loaded") {
    if (!loading_) return;  // not the answer to a load of ours
    loading_ = false;
    lastFailure_.clear();
    if (listener_) listener_->OnPageLoaded();
  } else if (line.verb == "failed") {
    loading_ = false;  // a failed load is followed by nothing
    lastFailure_ = line.payload.substr(0, 200);
  } else if (line.verb == "message") {
    if (listener_) listener_->OnPageMessage(line.payload);
  } else {
    ++damaged_;
  }
}

void ProcessWebView::Disconnect(std::string reason) {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  loading_ = false;
  const std::optional<int> status = Reap();
  exitReason_ = reason.empty() ? EndReason(status) : std::move(reason);
  if (WebViewListener* listener = listener_) {
    listener_ = nullptr;
    listener->OnWebViewDestroyed();
  }
}

std::string ProcessWebView::EndReason(std::optional<int> status) const {
  std::string reason;
  if (killed_) {
    reason = "the editor view closed its connection but did not end, and was killed";
  } else if (!status) {
    // The host ignores SIGCHLD or reaps every child itself: the status is gone, not bad.
    reason = std::string("the editor view ended") + (greeted_ ? "" : " while starting") +
             " (its exit status is unknown: the host ignores SIGCHLD or reaps every child process itself)";
  } else if (WIFSIGNALED(*status)) {
    const char* name = ::sigabbrev_np(WTERMSIG(*status));
    reason = "the editor view was ended by signal " + std::to_string(WTERMSIG(*status)) +
             (name != nullptr ? std::string(" (SIG") + name + ")" : std::string());
  } else {
    reason = "the editor view ended with status " + std::to_string(WEXITSTATUS(*status));
  }
  if (!lastFailure_.empty()) reason += " after reporting: " + lastFailure_;
  return reason;
}

std::optional<int> ProcessWebView::Reap() {
  if (pid_ <= 0 || reaped_) return std::nullopt;
  reaped_ = true;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kExitGrace;
  pid_t done = 0;
  for (;;) {
    done = ::waitpid(pid_, &status, WNOHANG);
    if (done < 0 && errno == EINTR) continue;
    if (done != 0 || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (done == 0) {
    ::kill(pid_, SIGKILL);
    killed_ = true;
    while ((done = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  // Anything else is ECHILD: the process is gone and its status with it.
  if (done == pid_) return status;
  return std::nullopt;
}

}  // namespace vardel::webview
