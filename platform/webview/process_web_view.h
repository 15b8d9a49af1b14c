#pragma once
// A web view that lives in a program of its own (the editor view program shipped beside the
// plug-in module), reached through a socket pair and the line protocol of view_protocol.h.
// Hosts bring their own GUI toolkit; keeping WebKitGTK out of the host's process means no clash
// between GTK versions and no toolkit loaded into a host that has none.
//
// Nothing here runs on a thread of its own. The owner registers Fd() with the host's run loop and
// calls OnReadable() when it is readable and OnTick() from a timer, on the UI thread; every
// listener call happens there. The program exits when its end of the socket closes, so a crashed
// host leaves nothing behind.
//
// No call waits for the program, whatever it does (a stopped or hung view must not freeze the
// host): lines the socket cannot take at once wait in a bounded queue and go out on later calls
// and ticks, frames of a moving display that cannot go at once are dropped, a view that reads
// nothing for a while is given up from a tick, and an ended program is reaped on later ticks.

#include <sys/types.h>

#include <chrono>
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
  // How long a view may leave what it was sent unread before it is given up: long enough for a
  // view that is busy loading its page, short enough that a hung one is replaced soon.
  std::chrono::milliseconds giveUpAfter{5000};
  // How long a program whose connection has ended may take to end before it is killed.
  std::chrono::milliseconds exitGrace{2000};
};

class ProcessWebView final : public WebView {
public:
  // Starts the program. nullptr (and a reason in *error) when it cannot be started at all.
  static std::unique_ptr<ProcessWebView> Start(const ViewProcessOptions& options, std::string* error = nullptr);
  // Closes the socket, which ends the program, and reaps it: a program that has not ended yet is
  // killed, which a program that dies with its socket anyway never notices. The owner unregisters
  // the descriptor first.
  ~ProcessWebView() override;
  ProcessWebView(const ProcessWebView&) = delete;
  ProcessWebView& operator=(const ProcessWebView&) = delete;

  // WebView. Scripts handed over while a page is loading are dropped: they would land in the
  // page being replaced, or in none.
  void EvaluateJavaScript(std::string_view script) override;
  // Goes only when nothing waits before it and the socket takes the whole line now (the rest of
  // a line it takes in part still follows); otherwise it is dropped.
  void EvaluateDroppableJavaScript(std::string_view script) override;
  void LoadHtml(std::string_view html) override;
  void SetListener(WebViewListener* listener) override { listener_ = listener; }

  // The new size of the host's window that holds the view.
  void SetSize(int width, int height);
  // Whether the host shows the window that holds the view; a hidden view draws nothing.
  void SetVisible(bool visible);

  // The socket to watch for reading; -1 once the connection is gone. The descriptor itself stays
  // open (shut down) until the view is destroyed, so a run loop that still watches it until the
  // owner unregisters it never watches a closed number, nor one reused by someone else.
  int Fd() const noexcept { return connected_ ? fd_ : -1; }
  // Reads what arrived and reports it to the listener. When the program has gone (closed its
  // end, died, spoke another protocol version) the connection ends: Fd() becomes -1 and
  // IsConnected() false; the owner then unregisters the descriptor.
  void OnReadable();
  // From the owner's timer: writes what waits, gives up a view that has read nothing for
  // giveUpAfter, and reaps a program whose connection has ended (killing it after exitGrace).
  void OnTick();
  // For a view whose connection has ended, when nothing will tick for it any more (the editor
  // closes): kills the program if it still runs and reaps it, which takes a moment at most.
  void EndNow();
  bool IsConnected() const noexcept { return connected_; }
  bool IsLoading() const noexcept { return loading_; }
  // The program's process id (the program may have ended since).
  pid_t Pid() const noexcept { return pid_; }
  // Whether the program has ended and been reaped (or reaped by someone else); ExitReason() is
  // then final.
  bool HasEnded() const noexcept { return reaped_; }
  // Why the connection ended, with the program's exit status or signal when it can be known: ""
  // while connected, until the program has been reaped, and after the destructor's own close.
  // Any end the owner did not ask for has a reason.
  const std::string& ExitReason() const noexcept { return exitReason_; }
  std::size_t DamagedLineCount() const noexcept { return damaged_ + reader_.DroppedLineCount(); }
  // Bytes written to the socket's queue that the socket has not taken yet.
  std::size_t QueuedBytes() const noexcept { return outgoing_.size() - sent_; }

private:
  ProcessWebView(int fd, pid_t pid, const ViewProcessOptions& options);
  void Send(std::string_view verb, std::string_view payload = {});
  // Hands the socket what waits, as much as it takes now.
  void Flush();
  // Notes whether the socket made progress; a view that keeps refusing is given up from a tick.
  void NoteWrite(bool progress, bool refused);
  // The socket refused a write for good (the view closed its end).
  void CloseWriting();
  void Dispatch(const ViewLine& line);
  // Ends the connection: shuts the socket down (the program sees its end) and tells the listener.
  // A view given up (a reason given) is killed at once, one that ended its side after exitGrace.
  void Disconnect(std::string reason);
  // Reaps the program if it has ended, without waiting; kills it once its grace has passed.
  void PollEnd();
  // Records how the program ended: its status, or nullopt when it cannot be known (the host
  // ignores SIGCHLD or reaps every child itself).
  void Reaped(std::optional<int> status);
  // Why the program ended, when nobody asked it to.
  std::string EndReason(std::optional<int> status) const;

  using Clock = std::chrono::steady_clock;

  int fd_;
  pid_t pid_;
  const std::chrono::milliseconds giveUpAfter_;
  const std::chrono::milliseconds exitGrace_;
  WebViewListener* listener_ = nullptr;
  ViewLineReader reader_;
  bool connected_ = true;
  bool reaped_ = false;
  bool writeClosed_ = false;
  bool greeted_ = false;
  bool loading_ = false;
  bool killed_ = false;
  std::size_t damaged_ = 0;
  // Encoded lines the socket has not taken yet, oldest first; the first sent_ bytes are out.
  std::string outgoing_;
  std::size_t sent_ = 0;
  // Since when the socket has taken nothing of what waits (or of a frame): unset while it takes.
  std::optional<Clock::time_point> refusedSince_;
  // When a program whose connection has ended is killed if it still runs.
  Clock::time_point killAt_{};
  // What the program last reported as failing; it may say why before it ends.
  std::string lastFailure_;
  // The reason of an end the plug-in decided (a view given up); empty for an end of the program's.
  std::string givenUpReason_;
  std::string exitReason_;
};

}  // namespace vardel::webview
