// Whether the program that owns a window keeps running its event loop: the _NET_WM_PING a window
// manager sends to tell a hung program, sent again and again for a while. A GTK program answers from
// its main loop (the reply goes to the root window), so the time to the answer is how long that
// loop was kept from its events; the X server alone cannot answer it.
//
//   ping-x-client <window id> <duration ms>
//
// Prints one line per ping, "answered <ms>" or "unanswered <ms>" (still waiting when the duration
// ran out), then "longest <ms>".

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Waits for the answer to the ping with this stamp until the deadline; false when none came.
bool AwaitAnswer(Display* display, Atom protocols, Atom ping, long stamp, Clock::time_point deadline) {
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event{};
      XNextEvent(display, &event);
      if (event.type == ClientMessage && event.xclient.message_type == protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == stamp)
        return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 100)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ping-x-client <window id> <duration ms>\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "ping-x-client: cannot open the X11 display\n");
    return 1;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const auto duration = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 0));
  const Window root = DefaultRootWindow(display);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  // Answers are sent to the root window for whoever selected its substructure events.
  XSelectInput(display, root, SubstructureNotifyMask);

  const auto end = Clock::now() + duration;
  double longest = 0;
  // The stamp only tells this run's answers apart; the window manager pings with real times.
  for (long stamp = 1; Clock::now() < end; ++stamp) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    const auto sent = Clock::now();
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const bool answered = AwaitAnswer(display, protocols, ping, stamp, std::max(end, sent + std::chrono::seconds(1)));
    const double ms = Milliseconds(Clock::now() - sent);
    longest = std::max(longest, ms);
    std::printf("%s %.1f\n", answered ? "answered" : "unanswered", ms);
    std::fflush(stdout);
    if (!answered) break;
    // A ping every few tens of milliseconds: a stall longer than that cannot fall between two.
    poll(nullptr, 0, 20);
  }
  std::printf("longest %.1f\n", longest);
  XCloseDisplay(display);
  return 0;
}
