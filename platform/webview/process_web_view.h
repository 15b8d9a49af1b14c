#pragma once
// A web view that lives in a program of its own (the editor view program shipped beside the
// plug-in module), reached through a socket pair and the line protocol of view_protocol.h.
// Hosts bring their own GUI toolkit; keeping WebKitGTK out of the host's process means no clash
// between GTK versions and no toolkit loaded into a host that has none.
//
// Nothing here runs on a thread of its own. The owner registers Fd() with the host's run loop and
// calls OnReadable() when it is readable, on the UI thread; every listener call happens there.
// The program exits when its end of the socket closes, so a crashed host leaves nothing behind.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/webview/view_protocol.h"
#include "platform/webview/web_view.h"

namespace vardel::webview {

struct ViewProcessOptions {
  std::string program;               // path of the view program
  std::uint64_t parentWindow = 0;    // X11 window to embed into; 0 opens a window of its own
  int width = 0;
  int height = 0;
  // The title of a window of its own; empty: the program's default.
  std::string title;
};

class ProcessWebView final : public WebView {
public:
  // Starts the program. nullptr (and a reason in *error) when it cannot be started at all.
  static std::unique_ptr<ProcessWebView> Start(const ViewProcessOptions& options, std::string* error = nullptr);
  // Closes the socket, which ends the program, and reaps it; a program that does not end within
  // a moment is killed.
  ~ProcessWebView() override;
  ProcessWebView(const ProcessWebView&) = delete;
  ProcessWebView& operator=(const ProcessWebView&) = delete;

  // WebView. Scripts handed over while a page is loading are dropped: they would land in the
  // page being replaced, or in none.
  void EvaluateJavaScript(std::string_view script) override;
  void LoadHtml(std::string_view html) override;
  void SetListener(WebViewListener* listener) override { listener_ = listener; }

  // The new size of the host's window that holds the view.
  void SetSize(int width, int height);
  // Whether the host shows the window that holds the view; a hidden view draws nothing.
  void SetVisible(bool visible);

  // The socket to watch for reading; -1 once the connection is gone.
  int Fd() const noexcept { return fd_; }
  // Reads what arrived and reports it to the listener. When the program has gone (closed its
  // end, died, spoke another protocol version) the connection is closed: Fd() becomes -1 and
  // IsConnected() false; the owner then unregisters the descriptor.
  void OnReadable();
  bool IsConnected() const noexcept { return fd_ >= 0; }
  bool IsLoading() const noexcept { return loading_; }
  // The program's process id (the program may have ended since).
  pid_t Pid() const noexcept { return pid_; }
  // Why the connection ended, with the program's exit status or signal when it can be known:
  // "" while connected and after the destructor's own close. Any end the owner did not ask for
  // has a reason.
  const std::string& ExitReason() const noexcept { return exitReason_; }
  std::size_t DamagedLineCount() const noexcept { return damaged_ + reader_.DroppedLineCount(); }

private:
  ProcessWebView(int fd, pid_t pid);
  void Send(std::string_view verb, std::string_view payload = {});
  void Dispatch(const ViewLine& line);
  void Disconnect(std::string reason);
  // Waits a moment for the program to end (killing it after that); the status it ended with, or
  // nullopt when it cannot be known (the host ignores SIGCHLD or reaps every child itself).
  std::optional<int> Reap();
  // Why the program ended, when nobody asked it to.
  std::string EndReason(std::optional<int> status) const;

  int fd_;
  pid_t pid_;
  WebViewListener* listener_ = nullptr;
  ViewLineReader reader_;
  bool reaped_ = false;
  bool writeClosed_ = false;
  bool greeted_ = false;
  bool loading_ = false;
  bool killed_ = false;
  std::size_t damaged_ = 0;
  // What the program last reported as failing; it may say why before it ends.
  std::string lastFailure_;
  std::string exitReason_;
};

}  // namespace vardel::webview
