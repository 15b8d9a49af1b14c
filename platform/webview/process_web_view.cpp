#include "platform/webview/process_web_view.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/webview/default_signals_spawn.h"

extern char** environ;

namespace vardel::webview {
namespace {

// Page messages are small; anything near this is not from our page.
constexpr std::size_t kMaxIncomingLineBytes = std::size_t{1} << 20;
// What waits for a view that does not read. The page is about 700 kB and a busy page takes a few
// kB a second more; a view this far behind is not coming back.
constexpr std::size_t kMaxQueuedBytes = std::size_t{16} << 20;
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
  std::unique_ptr<ProcessWebView> view(new ProcessWebView(sv[0], pid, options));
  view->Send("hello", std::to_string(kViewProtocolVersion));
  return view;
}

ProcessWebView::ProcessWebView(int fd, pid_t pid, const ViewProcessOptions& options)
    : fd_(fd),
      pid_(pid),
      giveUpAfter_(options.giveUpAfter),
      exitGrace_(options.exitGrace),
      reader_(kMaxIncomingLineBytes) {}

ProcessWebView::~ProcessWebView() {
  if (listener_) listener_->OnWebViewDestroyed();
  listener_ = nullptr;
  connected_ = false;
  ::close(fd_);
  fd_ = -1;
  EndNow();
}

void ProcessWebView::EvaluateJavaScript(std::string_view script) {
  if (loading_) return;
  Send("script", script);
}

void ProcessWebView::EvaluateDroppableJavaScript(std::string_view script) {
  // Behind lines that wait it would only be late, and ahead of them out of order.
  if (loading_ || !connected_ || writeClosed_ || QueuedBytes() > 0) return;
  outgoing_ = EncodeViewLine("script", script);
  sent_ = 0;
  Flush();
  // Dropped unless the socket took some of it: a line begun must be followed by the rest, or the
  // stream breaks.
  if (sent_ == 0) outgoing_.clear();
}

void ProcessWebView::LoadHtml(std::string_view html) {
  if (!connected_) return;
  loading_ = true;
  Send("load", html);
}

void ProcessWebView::SetSize(int width, int height) {
  Send("size", std::to_string(width) + " " + std::to_string(height));
}

void ProcessWebView::SetVisible(bool visible) { Send("visible", visible ? "1" : "0"); }

void ProcessWebView::Send(std::string_view verb, std::string_view payload) {
  if (!connected_ || writeClosed_) return;
  const std::string line = EncodeViewLine(verb, payload);
  if (QueuedBytes() + line.size() > kMaxQueuedBytes) {
    Disconnect("the editor view stopped reading");
    return;
  }
  if (sent_ > 0 && sent_ >= outgoing_.size() / 2) {
    outgoing_.erase(0, sent_);
    sent_ = 0;
  }
  outgoing_ += line;
  Flush();
}

void ProcessWebView::Flush() {
  if (!connected_ || writeClosed_ || QueuedBytes() == 0) return;
  bool progress = false;
  while (sent_ < outgoing_.size()) {
    const ssize_t n = ::send(fd_, outgoing_.data() + sent_, outgoing_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent_ += static_cast<std::size_t>(n);
      progress = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    CloseWriting();
    return;
  }
  if (sent_ == outgoing_.size()) {
    outgoing_.clear();
    sent_ = 0;
  }
  NoteWrite(progress, QueuedBytes() > 0);
}

void ProcessWebView::CloseWriting() {
  // The view has closed its end: what it sent before still waits to be read, and the read side
  // then finds the end of the stream. Nothing waits for it any more.
  writeClosed_ = true;
  outgoing_ = std::string();
  sent_ = 0;
  refusedSince_.reset();
}

void ProcessWebView::NoteWrite(bool progress, bool refused) {
  if (!refused) refusedSince_.reset();
  else if (progress || !refusedSince_) refusedSince_ = Clock::now();
}

void ProcessWebView::OnTick() {
  if (!connected_) {
    PollEnd();
    return;
  }
  Flush();
  if (refusedSince_ && QueuedBytes() == 0 && !writeClosed_) {
    // Only a frame was refused, and none has been tried since: ask the socket itself.
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLOUT) != 0) refusedSince_.reset();
  }
  if (refusedSince_ && Clock::now() - *refusedSince_ >= giveUpAfter_) Disconnect("the editor view stopped reading");
}

void ProcessWebView::OnReadable() {
  bool ended = false;
  char buffer[65536];
  while (connected_) {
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
  while (connected_) {
    const auto line = reader_.NextLine();
    if (!line) break;
    const auto decoded = DecodeViewLine(*line);
    if (!decoded) {
      ++damaged_;
      continue;
    }
    Dispatch(*decoded);
  }
  if (ended && connected_) Disconnect("");
  Flush();  // a view that speaks may read again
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
  if (!connected_) return;
  connected_ = false;
  // Shut down, not closed: the owner's run loop may still watch the descriptor until the owner
  // unregisters it, and a closed number could meanwhile be another's. The program reads its end.
  ::shutdown(fd_, SHUT_RDWR);
  loading_ = false;
  outgoing_ = std::string();
  sent_ = 0;
  refusedSince_.reset();
  givenUpReason_ = std::move(reason);
  // A view given up does not end by itself (it reads nothing); one that closed its end should.
  killAt_ = Clock::now() + (givenUpReason_.empty() ? exitGrace_ : std::chrono::milliseconds(0));
  PollEnd();
  if (WebViewListener* listener = listener_) {
    listener_ = nullptr;
    listener->OnWebViewDestroyed();
  }
}

void ProcessWebView::PollEnd() {
  if (connected_ || reaped_ || pid_ <= 0) return;
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done == 0) {
    if (!killed_ && Clock::now() >= killAt_) {
      ::kill(pid_, SIGKILL);
      killed_ = true;
    }
    return;  // reaped on a later tick
  }
  // Anything else is ECHILD: the process is gone and its status with it.
  Reaped(done == pid_ ? std::optional<int>(status) : std::nullopt);
}

void ProcessWebView::EndNow() {
  if (reaped_ || pid_ <= 0) return;
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done == 0) {
    ::kill(pid_, SIGKILL);
    killed_ = true;
    while ((done = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  Reaped(done == pid_ ? std::optional<int>(status) : std::nullopt);
}

void ProcessWebView::Reaped(std::optional<int> status) {
  reaped_ = true;
  exitReason_ = givenUpReason_.empty() ? EndReason(status) : givenUpReason_;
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

}  // namespace vardel::webview
