// The editor view program: the editor's web view, in a process of its own, shipped inside the
// plug-in bundle next to the module. It shows WebKitGTK in an X11 window embedded into the host's
// window and speaks the line protocol of view_protocol.h with the plug-in over an inherited socket.
// Its file name and the title of a window of its own are the plug-in's to choose.
//
//   <program> --socket-fd <fd> --parent <X11 window id, 0: a window of its own>
//             --size <width>x<height> [--title <text>]
//
// The page comes from the plug-in as one string; the view loads nothing from the network (every
// request goes to a proxy that does not exist), follows no navigation away from that page, opens
// no windows, and has neither a context menu nor developer tools. It exits as soon as its socket
// closes, so a host that crashes or forgets to close the editor leaves nothing running. A host
// that is merely busy is waited for: what the page sends meanwhile queues up in order.
//
// Inside a parent window it is that window's child, or nothing: when the parent does not exist
// (any more), or the view's own window is destroyed with it, the view says so with
// "failed <reason>" and ends; it never shows a window of its own instead.
//
// While the plug-in says the view is not visible ("visible 0": the host has hidden its window), the
// web view is unmapped, so WebKit neither paints nor runs the page's animations and timers at
// their pace; "visible 1" shows it again.
//
// When WebKit's web process ends (a crash, the system reclaiming memory), the view announces that
// it is ready again, so the plug-in loads its page anew as on opening. A web process that keeps
// ending gives up the view with "failed <reason>".
//
// VARDEL_EDITOR_VIEW_ACCELERATION=on|off|default (benchmarks only) overrides the view's choice of WebKit's
// accelerated compositing, so that both paths can be measured on one machine.
//
// VARDEL_EDITOR_VIEW_GEOMETRY=<file> (tests only) makes the view write, several times a second,
// the page's element boxes by id as JSON to that file, so a test can aim its pointer at them,
// with the page's visibility state and how many scripts the view has run so far.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <glob.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "platform/webview/view_protocol.h"

namespace {

using vardel::webview::DecodeViewLine;
using vardel::webview::EncodeViewLine;
using vardel::webview::kViewProtocolVersion;
using vardel::webview::ViewLineReader;

// The plug-in's page is about 700 kB; anything far beyond is not from the plug-in.
constexpr std::size_t kMaxIncomingLineBytes = std::size_t{64} << 20;
// What the view holds for a plug-in that is not reading. A page in a drag sends a few kB a second,
// so this outlasts any busy host; past it the page's messages are dropped, not the editor.
constexpr std::size_t kMaxOutgoingBytes = std::size_t{16} << 20;
// How long a view that gives up waits for its last words to be read.
constexpr int kLastWordsTimeoutMs = 5000;
// The web process may end this often within kWebProcessEndWindowUs; one more end gives up.
constexpr std::size_t kWebProcessEndsTolerated = 2;
constexpr gint64 kWebProcessEndWindowUs = G_GINT64_CONSTANT(60) * G_USEC_PER_SEC;

// Runs before any script of the page: the one way the page reaches the plug-in.
constexpr const char* kSendMessageScript =
    "window.IPlugSendMsg = function (message) {"
    "  window.webkit.messageHandlers.callback.postMessage(JSON.stringify(message));"
    "};";

// A dialog's backdrop has no id: it is reported by its class while it exists, so a test can wait
// for it to be gone before it points at what lies beneath. The focused element is reported too.
constexpr const char* kGeometryScript =
    "(function () { const boxes = {};"
    "  for (const e of document.querySelectorAll('[id], .spectrum-view, .plug-logo, .modal-backdrop')) {"
    "    const r = e.getBoundingClientRect();"
    "    const s = getComputedStyle(e);"
    "    const visible = r.width > 0 && r.height > 0 && s.visibility !== 'hidden' && s.display !== 'none';"
    "    const key = e.id || ['.spectrum-view', '.plug-logo', '.modal-backdrop'].find((c) => e.matches(c));"
    "    if (key in boxes && !visible) continue;"
    "    boxes[key] = {x: r.x, y: r.y, w: r.width, h: r.height, classes: String(e.className),"
    "      value: 'value' in e ? String(e.value) : null, visible: visible};"
    "  }"
    "  const focus = document.activeElement ? document.activeElement.id : '';"
    "  return JSON.stringify({width: innerWidth, height: innerHeight, ratio: devicePixelRatio, focus: focus,"
    "    visibility: document.visibilityState, boxes: boxes}); })()";

struct View {
  int fd = -1;
  ViewLineReader reader{kMaxIncomingLineBytes};
  bool greeted = false;
  GtkWidget* window = nullptr;
  WebKitWebView* web = nullptr;
  bool ownLoadPending = false;
  bool loadFailed = false;
  std::string geometryFile;
  // Scripts from the plug-in run so far (reported with the geometry).
  unsigned long long scripts = 0;
  // Encoded lines the socket has not taken yet, oldest first; `sent` bytes of the first are out.
  std::string outgoing;
  std::size_t sent = 0;
  guint writeWatch = 0;
  // When the web process ended recently (monotonic microseconds).
  std::deque<gint64> webProcessEnds;
};

View g_view;

[[noreturn]] void Quit(int status) {
  // Nothing to flush or save: leave at once, so the host never waits for WebKit's teardown.
  _exit(status);
}

enum class Write { kDone, kWouldBlock, kClosed };

// Hands the socket as much of the queue as it takes now.
Write WriteQueued() {
  while (g_view.sent < g_view.outgoing.size()) {
    // MSG_NOSIGNAL: a plug-in that has gone is an error to read, not a signal that kills.
    const ssize_t n = ::send(g_view.fd, g_view.outgoing.data() + g_view.sent, g_view.outgoing.size() - g_view.sent,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      g_view.sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return Write::kWouldBlock;
    } else {
      return Write::kClosed;
    }
  }
  g_view.outgoing.clear();
  g_view.sent = 0;
  return Write::kDone;
}

gboolean OnWritable(gint, GIOCondition, gpointer) {
  const Write result = WriteQueued();
  if (result == Write::kClosed) Quit(0);  // the plug-in has gone
  if (result == Write::kWouldBlock) return G_SOURCE_CONTINUE;
  g_view.writeWatch = 0;
  return G_SOURCE_REMOVE;
}

// Queues one line and writes what the socket takes; the rest goes out as the plug-in reads. A full
// socket means a busy host, not a gone one: only a closed socket ends the view.
void SendLine(std::string_view verb, std::string_view payload = {}) {
  const std::string line = EncodeViewLine(verb, payload);
  if (g_view.outgoing.size() - g_view.sent + line.size() > kMaxOutgoingBytes) return;
  if (g_view.sent > 0 && g_view.sent >= g_view.outgoing.size() / 2) {
    g_view.outgoing.erase(0, g_view.sent);
    g_view.sent = 0;
  }
  g_view.outgoing += line;
  if (g_view.writeWatch != 0) return;  // earlier lines are waiting: keep the order
  const Write result = WriteQueued();
  if (result == Write::kClosed) Quit(0);
  if (result == Write::kWouldBlock) g_view.writeWatch = g_unix_fd_add(g_view.fd, G_IO_OUT, OnWritable, nullptr);
}

// Ends the view after the plug-in has read what is queued, or has stopped reading for too long.
[[noreturn]] void FlushAndQuit(int status) {
  const gint64 deadline = g_get_monotonic_time() + G_GINT64_CONSTANT(1000) * kLastWordsTimeoutMs;
  while (WriteQueued() == Write::kWouldBlock) {
    const gint64 left = (deadline - g_get_monotonic_time()) / 1000;
    if (left <= 0) break;
    pollfd p{g_view.fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left));
  }
  Quit(status);
}

void Resize(int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
  if (GTK_IS_PLUG(g_view.window)) {
    // Inside the host's window only the host sizes the view. A web view asks for its page's
    // width, and a page laid out anew (a web process started again, the view shown again) would
    // otherwise widen the window past the edge the host clips it at.
    GdkGeometry fixed{};
    fixed.min_width = fixed.max_width = width;
    fixed.min_height = fixed.max_height = height;
    gtk_window_set_geometry_hints(GTK_WINDOW(g_view.window), nullptr, &fixed,
                                  static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  }
  gtk_window_resize(GTK_WINDOW(g_view.window), width, height);
  gtk_widget_set_size_request(GTK_WIDGET(g_view.web), width, height);
}

void HandleLine(const std::string& text) {
  const auto line = DecodeViewLine(text);
  if (!line) return;
  if (!g_view.greeted) {
    if (line->verb != "hello") return;
    if (line->payload != std::to_string(kViewProtocolVersion)) Quit(2);
    g_view.greeted = true;
    return;
  }
  if (line->verb == "load") {
    g_view.ownLoadPending = true;
    g_view.loadFailed = false;
    webkit_web_view_load_html(g_view.web, line->payload.c_str(), nullptr);
  } else if (line->verb == "script") {
    ++g_view.scripts;
    webkit_web_view_evaluate_javascript(g_view.web, line->payload.data(), static_cast<gssize>(line->payload.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  } else if (line->verb == "size") {
    int width = 0, height = 0;
    if (std::sscanf(line->payload.c_str(), "%d %d", &width, &height) == 2) Resize(width, height);
  } else if (line->verb == "visible") {
    if (line->payload == "0") gtk_widget_hide(GTK_WIDGET(g_view.web));
    else gtk_widget_show(GTK_WIDGET(g_view.web));
  }
}

gboolean OnSocket(gint fd, GIOCondition condition, gpointer) {
  if (condition & G_IO_IN) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        g_view.reader.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
        if (static_cast<std::size_t>(n) < sizeof buffer) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      Quit(0);  // end of stream: the plug-in closed the editor or has gone
    }
    while (auto line = g_view.reader.NextLine()) HandleLine(*line);
    return G_SOURCE_CONTINUE;
  }
  Quit(0);
}

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    SendLine("message", text);
    g_free(text);
  } else {
    gchar* json = jsc_value_to_json(value, 0);
    if (json) SendLine("message", json);
    g_free(json);
  }
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    // Only the plug-in's own load of its page; links and scripts cannot take the view elsewhere.
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    const bool ours = g_view.ownLoadPending && uri != nullptr && std::strcmp(uri, "about:blank") == 0;
    if (ours) {
      g_view.ownLoadPending = false;
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (!g_view.loadFailed) SendLine("loaded");
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer) {
  g_view.loadFailed = true;
  SendLine("failed", error && error->message ? error->message : "");
  return FALSE;
}

const char* WebProcessEndReason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "ran out of memory";
    default: return "was ended";
  }
}

// WebKit shows nothing more of a page whose web process has ended, and starts a new one with the
// next load. Announcing readiness has the plug-in load its page again and, once it has loaded,
// send the values, spectra and presets as on opening.
void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  const gint64 now = g_get_monotonic_time();
  auto& ends = g_view.webProcessEnds;
  while (!ends.empty() && now - ends.front() > kWebProcessEndWindowUs) ends.pop_front();
  if (ends.size() >= kWebProcessEndsTolerated) {
    SendLine("failed", std::string("the editor's web engine ") + WebProcessEndReason(reason) + " " +
                           std::to_string(ends.size() + 1) + " times within a minute");
    FlushAndQuit(1);
  }
  ends.push_back(now);
  g_view.ownLoadPending = false;
  g_view.loadFailed = false;
  SendLine("ready");
}

gboolean NoContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

GtkWidget* NoNewWindow(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void WriteGeometry(GObject* source, GAsyncResult* result, gpointer) {
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  if (!value) return;
  gchar* text = jsc_value_to_string(value);
  const std::string temporary = g_view.geometryFile + ".tmp";
  if (FILE* f = std::fopen(temporary.c_str(), "w")) {
    if (text[0] == '{') std::fprintf(f, "{\"scripts\":%llu,%s", g_view.scripts, text + 1);
    else std::fputs(text, f);
    std::fclose(f);
    std::rename(temporary.c_str(), g_view.geometryFile.c_str());
  }
  g_free(text);
  g_object_unref(value);
}

gboolean ReportGeometry(gpointer) {
  webkit_web_view_evaluate_javascript(g_view.web, kGeometryScript, -1, nullptr, nullptr, nullptr, WriteGeometry,
                                      nullptr);
  return G_SOURCE_CONTINUE;
}

// Whether OpenGL on this display can only be Mesa's software renderer: no render node of a GPU
// driver, an X server without direct rendering (Xvfb, most remote displays), or software forced.
bool OnlySoftwareRendering() {
  if (const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE"); forced && *forced && std::string_view(forced) != "0")
    return true;
  glob_t nodes{};
  const bool renderNode = ::glob("/dev/dri/renderD*", 0, nullptr, &nodes) == 0 && nodes.gl_pathc > 0;
  ::globfree(&nodes);
  if (!renderNode) return true;
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = gdk_x11_display_get_xdisplay(display);
  int opcode = 0, event = 0, error = 0;
  return !XQueryExtension(x, "DRI3", &opcode, &event, &error) && !XQueryExtension(x, "DRI2", &opcode, &event, &error);
}

// WebKit composites the page through OpenGL by default. On a software renderer that costs several
// times what its plain software painting does for this page (a chart redrawn many times a second),
// so the view keeps WebKit's default only where a GPU does the work.
void ChooseAcceleration(WebKitSettings* settings) {
  const char* choice = std::getenv("VARDEL_EDITOR_VIEW_ACCELERATION");
  const std::string_view wanted = choice ? choice : "";
  if (wanted == "on") {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  } else if (wanted == "off" || (wanted != "default" && OnlySoftwareRendering())) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

WebKitWebView* MakeWebView() {
  // Nothing is stored on disk, and every network request goes to a proxy that is not there.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new("http://127.0.0.1:9", nullptr);
  webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  webkit_network_proxy_settings_free(proxy);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::callback", G_CALLBACK(OnScriptMessage), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "callback");
  WebKitUserScript* script =
      webkit_user_script_new(kSendMessageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  ChooseAcceleration(settings);

  auto* web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                           "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  g_signal_connect(web, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
  g_signal_connect(web, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
  g_signal_connect(web, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);
  g_signal_connect(web, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), nullptr);
  g_signal_connect(web, "context-menu", G_CALLBACK(NoContextMenu), nullptr);
  g_signal_connect(web, "create", G_CALLBACK(NoNewWindow), nullptr);
  return web;
}

// Messages name the program by the file name it was given.
const char* ProgramName(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return "editor view";
  const char* slash = std::strrchr(argv0, '/');
  return slash != nullptr ? slash + 1 : argv0;
}

// Ends the view for a reason the plug-in prints, after the plug-in has read it.
[[noreturn]] void Fail(const std::string& reason) {
  SendLine("failed", reason);
  FlushAndQuit(1);
}

// The X11 window the plug's window was created in: the parent asked for, or the screen's root
// when that did not exist (GTK then makes the plug a window of its own).
Window ActualParent(GtkWidget* plug) {
  GdkDisplay* display = gtk_widget_get_display(plug);
  Display* x = gdk_x11_display_get_xdisplay(display);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  gdk_x11_display_error_trap_push(display);
  const Status known = XQueryTree(x, GDK_WINDOW_XID(gtk_widget_get_window(plug)), &root, &parent, &children, &count);
  gdk_x11_display_error_trap_pop_ignored(display);
  if (children != nullptr) XFree(children);
  return known != 0 ? parent : root;
}

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s --socket-fd <fd> --parent <window id> --size <width>x<height> [--title <text>]\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Loading at all shows that the runtime (WebKitGTK) is installed; the plug-in asks this first.
  if (argc == 2 && std::string_view(argv[1]) == "--check") return 0;
  const char* program = ProgramName(argc > 0 ? argv[0] : nullptr);
  int fd = -1;
  unsigned long long parent = 0;
  int width = 800, height = 600;
  const char* title = "Editor";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view key = argv[i];
    if (key == "--socket-fd") fd = std::atoi(argv[i + 1]);
    else if (key == "--parent") parent = std::strtoull(argv[i + 1], nullptr, 0);
    else if (key == "--size") std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    else if (key == "--title") title = argv[i + 1];
    else return Usage(program);
  }
  if (fd < 0 || ::fcntl(fd, F_GETFD) < 0) return Usage(program);
  // Hosts may leave descriptors open across exec (devices, their own sockets); hold none of them.
  ::syscall(SYS_close_range, static_cast<unsigned>(fd) + 1u, ~0u, 0u);
  g_view.fd = fd;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);  // WebKit's own processes need not see it
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  SendLine("hello", std::to_string(kViewProtocolVersion));

  // The host's window is an X11 window (XWayland under Wayland), so the view must be one too.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "%s: cannot open the X11 display\n", program);
    return 1;
  }
  g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnSocket, nullptr);

  g_view.window = parent != 0 ? gtk_plug_new(static_cast<Window>(parent)) : gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (parent == 0) {
    gtk_window_set_title(GTK_WINDOW(g_view.window), title);
    g_signal_connect(g_view.window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                       Quit(0);
                     }), nullptr);
  } else {
    // GTK makes a plug whose parent is missing a window of its own: end before it can be shown.
    gtk_widget_realize(g_view.window);
    if (ActualParent(g_view.window) != static_cast<Window>(parent)) {
      char id[24];
      std::snprintf(id, sizeof id, "0x%llx", parent);
      Fail(std::string("the window to show the editor in (") + id + ") does not exist");
    }
  }
  // A view without its window would run on unseen (the parent's destruction takes the plug with
  // it; a window manager's close button takes a window of its own).
  g_signal_connect(g_view.window, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer) { Fail("the editor's window was destroyed"); }), nullptr);
  g_view.web = MakeWebView();
  gtk_container_add(GTK_CONTAINER(g_view.window), GTK_WIDGET(g_view.web));
  Resize(width, height);
  gtk_widget_show_all(g_view.window);
  // A host window is no XEmbed socket: nobody maps the plug for us.
  if (parent != 0) gdk_window_show(gtk_widget_get_window(g_view.window));

  if (const char* file = std::getenv("VARDEL_EDITOR_VIEW_GEOMETRY"); file && *file) {
    g_view.geometryFile = file;
    g_timeout_add(200, ReportGeometry, nullptr);
  }
  SendLine("ready");
  gtk_main();
  return 0;
}
