// vardel-editor-demo: opens the plug-in's editor the way a Linux DAW does. It loads the VST3
// bundle, plays a resonant test signal through each instance on an audio thread of its own (looping, in
// real time), creates an X11 window per instance, and hands the editor's view that window, a plug
// frame and the host's run loop. Everything of the editor then runs on this program's main thread,
// from its run loop: X events, the editor's socket, its timer.
//
//   vardel-editor-demo [--bundle <path>] [--instances <n>] [--no-run-loop] [--run-loop-in-context]
//                      [--socket-parent]
//
// --socket-parent hands the editor a child window of the instance's window that behaves like a GTK
// socket (as in Ardour): it adopts the first window that appears inside it and destroys itself when
// that window goes, printing "socket-destroyed i". The next open makes a new one. Like a socket it
// gives the focus to the window it holds when that asks for it (XEmbed), printing "socket-focus i",
// and forwards keys to it (command "key i <keysym name>").
//
// Every instance's editor opens at the start. Commands on standard input, one per line
// (i: instance, p: parameter index):
//   open i | close i            create and attach the view / remove and release it
//   automate i p value          host automation: the controller's value and the next block's change
//   param i p                   prints "param i p <normalised> <text>"
//   status                      prints "status views=<n> timers=<n> handlers=<n> fds=<n>"
//   window i                    prints "window i <id> <width> <height>" of the window the editor is given
//   hide i | show i             unmaps / maps the instance's window, as a DAW hides its plug-in window
//   key i <keysym name>         with --socket-parent: a key the socket forwards (press and release)
//   quit                        (so does the end of standard input)
// Closing any of its windows (the window manager's close button) quits it as well.
// What the plug-in asks of the host is printed as it happens: "begin i p", "perform i p value",
// "end i p", "resize i width height", "restart i flags", and "opened i" / "open-failed i".
// "bad-fd <fd>" says that a descriptor the run loop watches was closed (or is now another file)
// before the plug-in unregistered it: a select()-based host would fail on it.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/hosted_plugin.h"
#include "host/ringing_signal.h"
#include "host/vst3_module.h"
#include "platform/vst3/string128.h"

namespace {

using namespace vardel;
using Clock = std::chrono::steady_clock;

constexpr double kSampleRate = 48000.0;
constexpr int32_t kBlock = 512;

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// A COM-style object whose one face points at its owner; the demo keeps its objects alive itself.
template <class Owner>
struct Face {
  const void* vtbl;
  Owner* owner;
};
template <class Owner>
Owner* OwnerOf(void* self) {
  return static_cast<Face<Owner>*>(self)->owner;
}
uint32_t V3_API NoRef(void*) { return 1; }
// The query of a host object that is one interface of its own and may also hand out the run loop.
v3_result Answer(void* self, const v3_tuid iid, const v3_tuid own, v3_run_loop** runLoop, void** obj) {
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, own)) {
    *obj = self;
    return vst3::kResultOk;
  }
  if (v3_tuid_match(iid, v3_run_loop_iid) && runLoop != nullptr) {
    *obj = runLoop;
    return vst3::kResultOk;
  }
  *obj = nullptr;
  return vst3::kResultNoInterface;
}

// ---- The host's run loop: descriptors and timers, served by the main loop below.
class RunLoop {
public:
  struct Handler {
    v3_event_handler** handler;
    int fd;
    struct stat file;  // what fd named when it was registered
    bool reported = false;
  };
  struct Timer {
    v3_timer_handler** handler;
    std::chrono::milliseconds period;
    Clock::time_point next;
  };

  RunLoop() : face_{&kVtbl, this} {}
  v3_run_loop** AsRunLoop() { return reinterpret_cast<v3_run_loop**>(&face_); }

  std::vector<Handler> handlers;
  std::vector<Timer> timers;

  // Whether the handler's descriptor still names the file it was registered with; says so once
  // when it does not.
  static bool StillOpen(Handler& handler) {
    struct stat now {};
    const bool same =
        ::fstat(handler.fd, &now) == 0 && now.st_dev == handler.file.st_dev && now.st_ino == handler.file.st_ino;
    if (!same && !handler.reported) {
      handler.reported = true;
      Say("bad-fd " + std::to_string(handler.fd));
    }
    return same;
  }

private:
  static v3_result V3_API Query(void* self, const v3_tuid iid, void** obj) {
    return Answer(self, iid, v3_run_loop_iid, nullptr, obj);
  }
  static v3_result V3_API Register(void* self, v3_event_handler** handler, int fd) {
    if (handler == nullptr || fd < 0) return vst3::kResultInvalidArg;
    Handler added{handler, fd, {}};
    if (::fstat(fd, &added.file) != 0) return vst3::kResultInvalidArg;
    vst3::AddRef(handler);
    OwnerOf<RunLoop>(self)->handlers.push_back(added);
    return vst3::kResultOk;
  }
  static v3_result V3_API Unregister(void* self, v3_event_handler** handler) {
    auto& list = OwnerOf<RunLoop>(self)->handlers;
    const auto it = std::find_if(list.begin(), list.end(), [&](const Handler& h) { return h.handler == handler; });
    if (it == list.end()) return vst3::kResultInvalidArg;
    StillOpen(*it);
    list.erase(it);
    vst3::Release(handler);
    return vst3::kResultOk;
  }
  static v3_result V3_API RegisterTimer(void* self, v3_timer_handler** handler, uint64_t ms) {
    if (handler == nullptr || ms == 0) return vst3::kResultInvalidArg;
    vst3::AddRef(handler);
    const auto period = std::chrono::milliseconds(ms);
    OwnerOf<RunLoop>(self)->timers.push_back({handler, period, Clock::now() + period});
    return vst3::kResultOk;
  }
  static v3_result V3_API UnregisterTimer(void* self, v3_timer_handler** handler) {
    auto& list = OwnerOf<RunLoop>(self)->timers;
    const auto it = std::find_if(list.begin(), list.end(), [&](const Timer& t) { return t.handler == handler; });
    if (it == list.end()) return vst3::kResultInvalidArg;
    list.erase(it);
    vst3::Release(handler);
    return vst3::kResultOk;
  }
  static constexpr v3_run_loop_cpp kVtbl{{Query, NoRef, NoRef}, {Register, Unregister, RegisterTimer, UnregisterTimer}};
  Face<RunLoop> face_;
};

struct Instance;

// ---- The plug frame of one instance: it resizes that instance's window.
struct PlugFrame {
  Face<PlugFrame> face{&kVtbl, this};
  Instance* instance = nullptr;
  RunLoop* runLoop = nullptr;  // offered through the frame, as most hosts do
  static v3_result V3_API Query(void* self, const v3_tuid iid, void** obj);
  static v3_result V3_API ResizeView(void* self, v3_plugin_view** view, v3_view_rect* rect);
  static constexpr v3_plugin_frame_cpp kVtbl{{Query, NoRef, NoRef}, {ResizeView}};
};

// ---- The component handler: the plug-in's own edits and restarts.
struct ComponentHandlerVtbl : v3_funknown {
  v3_component_handler handler;
};
struct ComponentHandler {
  Face<ComponentHandler> face{&kVtbl, this};
  int index = 0;
  static v3_result V3_API Query(void* self, const v3_tuid iid, void** obj) {
    return Answer(self, iid, v3_component_handler_iid, nullptr, obj);
  }
  static v3_result V3_API Begin(void* self, v3_param_id id) {
    Say("begin " + std::to_string(OwnerOf<ComponentHandler>(self)->index) + " " + std::to_string(id));
    return vst3::kResultOk;
  }
  static v3_result V3_API Perform(void* self, v3_param_id id, double value) {
    std::ostringstream line;
    line << "perform " << OwnerOf<ComponentHandler>(self)->index << " " << id << " " << value;
    Say(line.str());
    return vst3::kResultOk;
  }
  static v3_result V3_API End(void* self, v3_param_id id) {
    Say("end " + std::to_string(OwnerOf<ComponentHandler>(self)->index) + " " + std::to_string(id));
    return vst3::kResultOk;
  }
  static v3_result V3_API Restart(void* self, int32_t flags) {
    Say("restart " + std::to_string(OwnerOf<ComponentHandler>(self)->index) + " " + std::to_string(flags));
    return vst3::kResultOk;
  }
  static constexpr ComponentHandlerVtbl kVtbl{{Query, NoRef, NoRef}, {Begin, Perform, End, Restart}};
};

struct Instance {
  int index = 0;
  std::unique_ptr<host::HostedPlugin> plugin;
  ComponentHandler handler;
  PlugFrame frame;
  Window window = 0;
  // With --socket-parent: the socket-like child of `window` given to the editor, and the window
  // plugged into it (0: none yet).
  Window socket = 0;
  Window plugged = 0;
  v3_plugin_view** view = nullptr;
  std::mutex audioMutex;  // the host's own lock between its UI and its audio thread
  std::thread audio;
  std::atomic<bool> running{true};
};

Display* g_display = nullptr;
// The window manager's close request: a WM_PROTOCOLS client message naming WM_DELETE_WINDOW.
Atom g_wmProtocols = None;
Atom g_wmDeleteWindow = None;
Atom g_xembed = None;
// XEmbed's messages the socket of --socket-parent sends or answers.
constexpr long kXEmbedWindowActivate = 1;
constexpr long kXEmbedRequestFocus = 3;
constexpr long kXEmbedFocusIn = 4;

void SendXEmbed(Window to, long message, long detail) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = to;
  event.xclient.message_type = g_xembed;
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = message;
  event.xclient.data.l[2] = detail;
  XSendEvent(g_display, to, False, NoEventMask, &event);
}

v3_result V3_API PlugFrame::Query(void* self, const v3_tuid iid, void** obj) {
  RunLoop* runLoop = OwnerOf<PlugFrame>(self)->runLoop;
  return Answer(self, iid, v3_plugin_frame_iid, runLoop ? runLoop->AsRunLoop() : nullptr, obj);
}

v3_result V3_API PlugFrame::ResizeView(void* self, v3_plugin_view** view, v3_view_rect* rect) {
  Instance* instance = OwnerOf<PlugFrame>(self)->instance;
  if (view == nullptr || rect == nullptr || view != instance->view) return vst3::kResultInvalidArg;
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  Say("resize " + std::to_string(instance->index) + " " + std::to_string(width) + " " + std::to_string(height));
  XResizeWindow(g_display, instance->window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (instance->socket != 0)
    XResizeWindow(g_display, instance->socket, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(g_display, False);
  v3_cpp_obj(view)->on_size(view, rect);
  return vst3::kResultOk;
}

// ---- The host application offered to initialize; with --run-loop-in-context it offers the loop.
struct HostContext {
  Face<HostContext> face{&kVtbl, this};
  RunLoop* runLoop = nullptr;
  static v3_result V3_API Query(void* self, const v3_tuid iid, void** obj) {
    RunLoop* runLoop = OwnerOf<HostContext>(self)->runLoop;
    return Answer(self, iid, v3_host_application_iid, runLoop ? runLoop->AsRunLoop() : nullptr, obj);
  }
  static v3_result V3_API Name(void*, v3_str_128 name) {
    vst3::Utf8ToUtf16("vardel-editor-demo", name, 128);
    return vst3::kResultOk;
  }
  static v3_result V3_API Create(void*, v3_tuid, v3_tuid, void** obj) {
    *obj = nullptr;
    return vst3::kResultNotImplemented;
  }
  static constexpr v3_host_application_cpp kVtbl{{Query, NoRef, NoRef}, {Name, Create}};
};

int OpenDescriptorCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
    --count;  // the directory itself
  }
  return count;
}

void AudioLoop(Instance& instance) {
  host::RingingSignal signal(kSampleRate);
  std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
  float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  const auto period = std::chrono::duration<double>(kBlock / kSampleRate);
  auto next = Clock::now();
  host::BlockOptions options;
  options.playing = true;
  while (instance.running.load()) {
    for (std::size_t i = 0; i < kBlock; ++i) inL[i] = inR[i] = static_cast<float>(signal.Next());
    {
      std::lock_guard lock(instance.audioMutex);
      instance.plugin->Process(in, out, 2, kBlock, options);
    }
    next += std::chrono::duration_cast<Clock::duration>(period);
    std::this_thread::sleep_until(next);
  }
}

class Demo {
public:
  Demo(const std::filesystem::path& bundle, int instances, bool runLoopInFrame, bool runLoopInContext,
       bool socketParent)
      : module_(bundle), socketParent_(socketParent) {
    context_.runLoop = runLoopInContext ? &loop_ : nullptr;
    for (int i = 0; i < instances; ++i) {
      auto instance = std::make_unique<Instance>();
      instance->index = i;
      instance->plugin = std::make_unique<host::HostedPlugin>(module_, "vardel-editor-demo");
      // Re-initialise with a context that may offer the run loop (the first one carried a name only).
      v3_cpp_obj_terminate(instance->plugin->Component());
      v3_cpp_obj_initialize(instance->plugin->Component(), reinterpret_cast<v3_funknown**>(&context_.face));
      instance->handler.index = i;
      instance->frame.instance = instance.get();
      instance->frame.runLoop = runLoopInFrame ? &loop_ : nullptr;
      auto** controller = instance->plugin->Controller();
      v3_cpp_obj(controller)->set_component_handler(controller,
                                                    reinterpret_cast<v3_component_handler**>(&instance->handler.face));
      instance->plugin->SetChannels(2);
      instance->plugin->Start(kSampleRate, kBlock, false);
      instance->window = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 20 + 40 * i, 20 + 40 * i, 800,
                                             600, 0, 0, 0x202020);
      XStoreName(g_display, instance->window, ("VardelOrvanthe " + std::to_string(i)).c_str());
      // Without it the window manager would close the window by breaking the X connection.
      XSetWMProtocols(g_display, instance->window, &g_wmDeleteWindow, 1);
      XMapWindow(g_display, instance->window);
      Instance& ref = *instance;
      instance->audio = std::thread([&ref] { AudioLoop(ref); });
      instances_.push_back(std::move(instance));
    }
    XSync(g_display, False);
  }

  ~Demo() {
    for (auto& instance : instances_) {
      Close(*instance);
      instance->running = false;
      instance->audio.join();
      auto** controller = instance->plugin->Controller();
      v3_cpp_obj(controller)->set_component_handler(controller, nullptr);
      instance->plugin.reset();
      XDestroyWindow(g_display, instance->window);
    }
  }

  void Open(Instance& instance) {
    if (instance.view != nullptr) return;
    auto** controller = instance.plugin->Controller();
    instance.view = v3_cpp_obj(controller)->create_view(controller, "editor");
    if (instance.view == nullptr) {
      Say("open-failed " + std::to_string(instance.index) + " no-view");
      return;
    }
    v3_view_rect rect{};
    v3_cpp_obj(instance.view)->get_size(instance.view, &rect);
    const auto width = static_cast<unsigned>(rect.right - rect.left);
    const auto height = static_cast<unsigned>(rect.bottom - rect.top);
    XResizeWindow(g_display, instance.window, width, height);
    if (socketParent_ && instance.socket == 0) {
      instance.socket = XCreateSimpleWindow(g_display, instance.window, 0, 0, width, height, 0, 0, 0x303030);
      instance.plugged = 0;
      XSelectInput(g_display, instance.socket, SubstructureNotifyMask);
      XMapWindow(g_display, instance.socket);
    } else if (instance.socket != 0) {
      XResizeWindow(g_display, instance.socket, width, height);
    }
    XSync(g_display, False);
    v3_cpp_obj(instance.view)->set_frame(instance.view, reinterpret_cast<v3_plugin_frame**>(&instance.frame.face));
    const auto parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(EditorParent(instance)));
    if (v3_cpp_obj(instance.view)->attached(instance.view, parent, V3_VIEW_PLATFORM_TYPE_X11) != vst3::kResultOk) {
      Say("open-failed " + std::to_string(instance.index) + " not-attached");
      v3_cpp_obj(instance.view)->set_frame(instance.view, nullptr);
      vst3::Release(instance.view);
      instance.view = nullptr;
      return;
    }
    Say("opened " + std::to_string(instance.index));
  }

  void Close(Instance& instance) {
    if (instance.view == nullptr) return;
    v3_cpp_obj(instance.view)->removed(instance.view);
    v3_cpp_obj(instance.view)->set_frame(instance.view, nullptr);
    vst3::Release(instance.view);
    instance.view = nullptr;
    if (instance.socket != 0) {
      // The socket follows its plugged window now, so that a following open gets a new one.
      XSync(g_display, False);
      for (XEvent event;
           instance.socket != 0 && XCheckTypedWindowEvent(g_display, instance.socket, DestroyNotify, &event);)
        FollowSockets(event);
    }
    Say("closed " + std::to_string(instance.index));
  }

  // One command line; false to quit.
  bool Command(const std::string& line) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op == "quit") return false;
    if (op == "status") {
      int views = 0;
      for (auto& instance : instances_) views += instance->view != nullptr;
      Say("status views=" + std::to_string(views) + " timers=" + std::to_string(loop_.timers.size()) +
          " handlers=" + std::to_string(loop_.handlers.size()) + " fds=" + std::to_string(OpenDescriptorCount()));
      return true;
    }
    int i = -1;
    in >> i;
    if (i < 0 || i >= static_cast<int>(instances_.size())) {
      Say("error " + line);
      return true;
    }
    Instance& instance = *instances_[static_cast<std::size_t>(i)];
    auto** controller = instance.plugin->Controller();
    if (op == "open") {
      Open(instance);
    } else if (op == "close") {
      Close(instance);
    } else if (op == "automate") {
      int p = 0;
      double value = 0.0;
      in >> p >> value;
      std::lock_guard lock(instance.audioMutex);
      instance.plugin->QueueChange(static_cast<v3_param_id>(p), value);
      Say("automated " + std::to_string(i));
    } else if (op == "param") {
      int p = 0;
      in >> p;
      const double value = v3_cpp_obj(controller)->get_parameter_normalised(controller, static_cast<v3_param_id>(p));
      v3_str_128 text{};
      v3_cpp_obj(controller)->get_parameter_string_for_value(controller, static_cast<v3_param_id>(p), value, text);
      std::ostringstream out;
      out << "param " << i << " " << p << " " << value << " " << vst3::Utf16ToUtf8(text, 128);
      Say(out.str());
    } else if (op == "window") {
      XWindowAttributes attributes{};
      const Window parent = EditorParent(instance);
      XGetWindowAttributes(g_display, parent, &attributes);
      Say("window " + std::to_string(i) + " " + std::to_string(parent) + " " + std::to_string(attributes.width) + " " +
          std::to_string(attributes.height));
    } else if (op == "hide" || op == "show") {
      if (op == "hide") XUnmapWindow(g_display, instance.window);
      else XMapWindow(g_display, instance.window);
      XSync(g_display, False);
      Say((op == "hide" ? "hidden " : "shown ") + std::to_string(i));
    } else if (op == "key" && instance.plugged != 0) {
      std::string name;
      in >> name;
      XEvent event{};
      event.xkey.window = instance.plugged;
      event.xkey.root = DefaultRootWindow(g_display);
      event.xkey.time = CurrentTime;
      event.xkey.same_screen = True;
      event.xkey.keycode = XKeysymToKeycode(g_display, XStringToKeysym(name.c_str()));
      for (const int type : {KeyPress, KeyRelease}) {
        event.xkey.type = type;
        XSendEvent(g_display, instance.plugged, False, NoEventMask, &event);
      }
      XSync(g_display, False);
      Say("key " + std::to_string(i));
    } else {
      Say("error " + line);
    }
    return true;
  }

  // The host's main loop: X events, standard input, the plug-in's descriptors and timers.
  void Run() {
    std::string pending;
    bool stdinOpen = true;
    for (;;) {
      while (XPending(g_display) > 0) {
        XEvent event;
        XNextEvent(g_display, &event);
        FollowSockets(event);
        if (event.type == ClientMessage && event.xclient.message_type == g_wmProtocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == g_wmDeleteWindow) {
          const auto closed = std::find_if(instances_.begin(), instances_.end(), [&](const auto& instance) {
            return instance->window == event.xclient.window;
          });
          if (closed != instances_.end()) {
            Say("close-requested " + std::to_string((*closed)->index));
            return;
          }
        }
      }
      auto now = Clock::now();
      for (std::size_t t = 0; t < loop_.timers.size(); ++t) {
        RunLoop::Timer& timer = loop_.timers[t];
        if (timer.next > now) continue;
        timer.next = std::max(timer.next + timer.period, now);
        v3_timer_handler** handler = timer.handler;
        v3_cpp_obj(handler)->on_timer(handler);  // may unregister timers
        now = Clock::now();
      }
      std::vector<pollfd> fds;
      fds.push_back({ConnectionNumber(g_display), POLLIN, 0});
      fds.push_back({stdinOpen ? 0 : -1, POLLIN, 0});
      for (auto& handler : loop_.handlers) {
        RunLoop::StillOpen(handler);
        fds.push_back({handler.fd, POLLIN, 0});
      }
      auto wait = std::chrono::milliseconds(100);
      for (const auto& timer : loop_.timers)
        wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(timer.next - Clock::now()));
      ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(wait.count(), 0)));
      for (std::size_t f = 2; f < fds.size(); ++f) {
        if ((fds[f].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        // The handler may have been unregistered by an earlier call in this round.
        const auto it = std::find_if(loop_.handlers.begin(), loop_.handlers.end(),
                                     [&](const RunLoop::Handler& h) { return h.fd == fds[f].fd; });
        if (it == loop_.handlers.end()) continue;
        v3_event_handler** handler = it->handler;
        v3_cpp_obj(handler)->on_fd_is_set(handler, fds[f].fd);
      }
      if (fds[1].revents & (POLLIN | POLLHUP)) {
        char buffer[4096];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
          const std::string line = pending.substr(0, end);
          pending.erase(0, end + 1);
          if (!Command(line)) return;
        }
      }
    }
  }

private:
  Window EditorParent(const Instance& instance) const {
    return instance.socket != 0 ? instance.socket : instance.window;
  }

  // What a GTK socket does with the windows inside it: the first that appears is plugged in, and
  // when that one is destroyed or taken elsewhere the socket destroys itself.
  void FollowSockets(const XEvent& event) {
    for (auto& instance : instances_) {
      if (instance->socket == 0) continue;
      if (event.type == CreateNotify && event.xcreatewindow.parent == instance->socket && instance->plugged == 0) {
        instance->plugged = event.xcreatewindow.window;
      } else if (event.type == ReparentNotify && event.xreparent.event == instance->socket) {
        if (event.xreparent.parent == instance->socket && instance->plugged == 0) {
          instance->plugged = event.xreparent.window;
        } else if (event.xreparent.window == instance->plugged && event.xreparent.parent != instance->socket) {
          DestroySocket(*instance);
        }
      } else if (event.type == DestroyNotify && event.xdestroywindow.event == instance->socket &&
                 event.xdestroywindow.window == instance->plugged) {
        DestroySocket(*instance);
      } else if (event.type == ClientMessage && event.xclient.window == instance->socket &&
                 event.xclient.message_type == g_xembed && event.xclient.data.l[1] == kXEmbedRequestFocus &&
                 instance->plugged != 0) {
        SendXEmbed(instance->plugged, kXEmbedWindowActivate, 0);
        SendXEmbed(instance->plugged, kXEmbedFocusIn, 0);
        XFlush(g_display);
        Say("socket-focus " + std::to_string(instance->index));
      }
    }
  }

  void DestroySocket(Instance& instance) {
    XDestroyWindow(g_display, instance.socket);
    XSync(g_display, False);
    instance.socket = 0;
    instance.plugged = 0;
    Say("socket-destroyed " + std::to_string(instance.index));
  }

  host::Vst3Module module_;
  RunLoop loop_;
  HostContext context_;
  bool socketParent_ = false;
  std::vector<std::unique_ptr<Instance>> instances_;
};

std::filesystem::path DefaultBundle(const char* argv0) {
  std::error_code error;
  const auto self = std::filesystem::canonical("/proc/self/exe", error);
  const auto base = error ? std::filesystem::path(argv0).parent_path() : self.parent_path();
  return base.parent_path() / "VardelOrvanthe.vst3";
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path bundle = DefaultBundle(argv[0]);
  int instances = 1;
  bool runLoopInFrame = true, runLoopInContext = false, socketParent = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--bundle" && i + 1 < argc) bundle = argv[++i];
    else if (arg == "--instances" && i + 1 < argc) instances = std::clamp(std::atoi(argv[++i]), 1, 8);
    else if (arg == "--no-run-loop") runLoopInFrame = false;
    else if (arg == "--run-loop-in-context") runLoopInFrame = false, runLoopInContext = true;
    else if (arg == "--socket-parent") socketParent = true;
    else {
      std::fprintf(stderr,
                   "usage: vardel-editor-demo [--bundle <path>] [--instances <n>] [--no-run-loop] "
                   "[--run-loop-in-context] [--socket-parent]\n");
      return 2;
    }
  }
  g_display = XOpenDisplay(nullptr);
  if (g_display == nullptr) {
    std::fprintf(stderr, "vardel-editor-demo: cannot open the X11 display\n");
    return 1;
  }
  g_wmProtocols = XInternAtom(g_display, "WM_PROTOCOLS", False);
  g_wmDeleteWindow = XInternAtom(g_display, "WM_DELETE_WINDOW", False);
  g_xembed = XInternAtom(g_display, "_XEMBED", False);
  int status = 0;
  try {
    Demo demo(bundle, instances, runLoopInFrame, runLoopInContext, socketParent);
    Say("started " + std::to_string(instances));
    for (int i = 0; i < instances; ++i) demo.Command("open " + std::to_string(i));
    demo.Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vardel-editor-demo: %s\n", e.what());
    status = 1;
  }
  XCloseDisplay(g_display);
  return status;
}
