// The editor's IPlugView for Linux hosts: the host hands it an X11 window, the view makes a window
// of its own inside it (x11_editor_window.h) and starts the editor view program (WebKitGTK in a
// process of its own, see platform/webview) embedded into that one, and everything the editor
// does on the plug-in's side runs on the host's UI thread from its run loop: the socket's events
// and the idle timer that ends in a spectrum frame.

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/vst3/editor_view.h"
#include "platform/vst3/plugin_instance.h"
#include "platform/vst3/x11_editor_window.h"
#include "platform/webview/process_web_view.h"
#include "platform/webview/view_program_check.h"

namespace vardel::vst3 {
namespace {

// A view that ends on its own is started again, but one that cannot live is not started in a
// loop: after this many restarts within the window the editor stays empty until it is opened again.
constexpr std::size_t kMaxRestarts = 3;
constexpr auto kRestartWindow = std::chrono::seconds(60);

// This module's file (Contents/<arch>-linux/<name>.so of the bundle); empty when unknown.
std::filesystem::path ModulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&CreateEditorView), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code error;
  auto module = std::filesystem::canonical(info.dli_fname, error);
  if (error) return {};
  return module;
}

// The module's view program, beside the module.
std::string ViewProgramPath(const std::string& fileName) {
  const auto module = ModulePath();
  return module.empty() ? std::string() : (module.parent_path() / fileName).string();
}

// Messages on standard error name the plug-in by its module's name, so a host's log tells whose
// editor it is.
const std::string& LogName() {
  static const std::string name = [] {
    const auto stem = ModulePath().stem().string();
    return stem.empty() ? std::string("VST3 editor") : stem;
  }();
  return name;
}

// Whether the view program can run here. A certain answer is kept for the process, so a missing
// runtime is reported once on standard error; a guess (the host's signal set-up hides how the check
// ended) is asked again with the next editor.
bool ViewProgramRuns(const std::string& program) {
  static std::mutex mutex;
  static std::string checked;
  static bool runs = false;
  std::lock_guard lock(mutex);
  if (!checked.empty() && checked == program) return runs;
  const webview::ViewProgramCheck check = webview::CheckViewProgram(program);
  if (!check.runs) std::fprintf(stderr, "%s: %s\n", LogName().c_str(), check.problem.c_str());
  if (check.certain) {
    checked = program;
    runs = check.runs;
  }
  return check.runs;
}

class X11EditorView;

struct ViewFace {
  const void* vtbl;
  X11EditorView* owner;
};

X11EditorView* Owner(void* self) { return static_cast<ViewFace*>(self)->owner; }

class X11EditorView final : private EditorFrame {
public:
  X11EditorView(PluginInstance& instance, WrappedPlugin& plugin, HostServices host, std::string program,
                std::string title);
  X11EditorView(const X11EditorView&) = delete;
  X11EditorView& operator=(const X11EditorView&) = delete;

  v3_plugin_view** AsView() { return reinterpret_cast<v3_plugin_view**>(&view_); }

  v3_result QueryInterface(const v3_tuid iid, void** obj);
  uint32_t AddRef() noexcept { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() noexcept {
    const uint32_t left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  v3_result IsPlatformTypeSupported(const char* type) const {
    return type != nullptr && std::strcmp(type, V3_VIEW_PLATFORM_TYPE_X11) == 0 ? kResultOk : kResultFalse;
  }
  v3_result Attached(void* parent, const char* type);
  v3_result Removed();
  v3_result GetSize(v3_view_rect* rect) const;
  v3_result OnSize(const v3_view_rect* rect);
  v3_result SetFrame(v3_plugin_frame** frame);
  v3_result CanResize() const { return plugin_.GetEditorLimits().hostMayResize ? kResultOk : kResultFalse; }
  v3_result CheckSizeConstraint(v3_view_rect* rect) const;
  void OnFdIsSet(int fd);
  void OnTimer();

private:
  ~X11EditorView() override;
  bool RequestEditorSize(int32_t width, int32_t height) override;
  v3_run_loop** FindRunLoop() const;
  // Starts a view program into the host's window and hands it to the plug-in.
  bool StartView(std::string& error);
  void StopWatchingSocket();
  // A view has ended that nobody closed: starts another, if it may.
  void OnViewEnded();
  // Reaps the ended views' programs that have ended, without waiting, and says why each ended.
  void ReportEndedViews();
  // Whether another view may be started now; counts it when it may.
  bool MayRestart();
  void Restart();
  // Follows whether the host shows the editor's window: a hidden view gets no frames and draws
  // nothing, and one shown again catches up with the next tick.
  void FollowVisibility();
  bool Hidden() const { return visibility_ == X11EditorWindow::Visibility::kHidden; }

  ViewFace view_;
  ViewFace eventHandler_;
  ViewFace timerHandler_;
  std::atomic<uint32_t> refCount_{1};
  PluginInstance& instance_;
  WrappedPlugin& plugin_;
  HostServices host_;
  std::string program_;
  std::string title_;
  v3_plugin_frame** frame_ = nullptr;
  v3_run_loop** runLoop_ = nullptr;
  std::unique_ptr<X11EditorWindow> window_;  // while attached
  X11EditorWindow::Visibility visibility_ = X11EditorWindow::Visibility::kUnknown;
  std::unique_ptr<webview::ProcessWebView> webView_;
  // Views that ended unasked (or were given up) and whose programs are not reaped yet.
  std::vector<std::unique_ptr<webview::ProcessWebView>> ending_;
  std::uint64_t parent_ = 0;  // the host's window while attached
  bool watchingSocket_ = false;
  bool timerRegistered_ = false;
  bool restartPending_ = false;
  // When views were started again since the host attached the editor, the oldest first.
  std::deque<std::chrono::steady_clock::time_point> restarts_;
  int32_t askedWidth_ = 0;
  int32_t askedHeight_ = 0;
};

v3_result V3_API QueryFace(void* self, const v3_tuid iid, void** obj) { return Owner(self)->QueryInterface(iid, obj); }
uint32_t V3_API RefFace(void* self) { return Owner(self)->AddRef(); }
uint32_t V3_API UnrefFace(void* self) { return Owner(self)->Release(); }
constexpr v3_funknown kUnknown{QueryFace, RefFace, UnrefFace};

const v3_plugin_view_cpp kViewVtbl{
    kUnknown,
    {
        [](void* self, const char* type) { return Owner(self)->IsPlatformTypeSupported(type); },
        [](void* self, void* parent, const char* type) { return Owner(self)->Attached(parent, type); },
        [](void* self) { return Owner(self)->Removed(); },
        [](void*, float) -> v3_result { return kResultFalse; },  // the page takes its own wheel events
        [](void*, int16_t, int16_t, int16_t) -> v3_result { return kResultFalse; },
        [](void*, int16_t, int16_t, int16_t) -> v3_result { return kResultFalse; },
        [](void* self, v3_view_rect* rect) { return Owner(self)->GetSize(rect); },
        [](void* self, v3_view_rect* rect) { return Owner(self)->OnSize(rect); },
        [](void*, v3_bool) -> v3_result { return kResultOk; },
        [](void* self, v3_plugin_frame** frame) { return Owner(self)->SetFrame(frame); },
        [](void* self) { return Owner(self)->CanResize(); },
        [](void* self, v3_view_rect* rect) { return Owner(self)->CheckSizeConstraint(rect); },
    }};

const v3_event_handler_cpp kEventHandlerVtbl{
    kUnknown,
    {[](void* self, int fd) { Owner(self)->OnFdIsSet(fd); }},
};

const v3_timer_handler_cpp kTimerHandlerVtbl{
    kUnknown,
    {[](void* self) { Owner(self)->OnTimer(); }},
};

X11EditorView::X11EditorView(PluginInstance& instance, WrappedPlugin& plugin, HostServices host, std::string program,
                             std::string title)
    : view_{&kViewVtbl, this},
      eventHandler_{&kEventHandlerVtbl, this},
      timerHandler_{&kTimerHandlerVtbl, this},
      instance_(instance),
      plugin_(plugin),
      host_(host),
      program_(std::move(program)),
      title_(std::move(title)) {
  instance_.AddRef();
  if (host_.context != nullptr) vst3::AddRef(host_.context);
  if (host_.componentHandler != nullptr) vst3::AddRef(host_.componentHandler);
}

X11EditorView::~X11EditorView() {
  Removed();
  if (frame_ != nullptr) vst3::Release(frame_);
  if (host_.context != nullptr) vst3::Release(host_.context);
  if (host_.componentHandler != nullptr) vst3::Release(host_.componentHandler);
  instance_.Release();
}

v3_result X11EditorView::QueryInterface(const v3_tuid iid, void** obj) {
  if (obj == nullptr) return kResultInvalidArg;
  ViewFace* face = nullptr;
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_view_iid)) face = &view_;
  else if (v3_tuid_match(iid, v3_event_handler_iid)) face = &eventHandler_;
  else if (v3_tuid_match(iid, v3_timer_handler_iid)) face = &timerHandler_;
  if (face == nullptr) {
    *obj = nullptr;
    return kResultNoInterface;
  }
  AddRef();
  *obj = face;
  return kResultOk;
}

v3_run_loop** X11EditorView::FindRunLoop() const {
  // Hosts offer it through the plug frame; some also through the context of initialize or
  // their component handler.
  for (v3_funknown** source : {reinterpret_cast<v3_funknown**>(frame_), host_.context, host_.componentHandler}) {
    if (source == nullptr) continue;
    void* loop = nullptr;
    if (vst3::QueryInterface(source, v3_run_loop_iid, &loop) == kResultOk && loop != nullptr)
      return static_cast<v3_run_loop**>(loop);
  }
  return nullptr;
}

v3_result X11EditorView::Attached(void* parent, const char* type) {
  if (IsPlatformTypeSupported(type) != kResultOk || parent == nullptr) return kResultFalse;
  if (runLoop_ != nullptr) return kResultFalse;  // already attached
  // Without the host's run loop nothing would ever read the view or tick the timer: a frozen
  // editor is worse than none.
  runLoop_ = FindRunLoop();
  if (runLoop_ == nullptr) {
    std::fprintf(stderr, "%s: the host offers no run loop to the editor; no editor is shown.\n", LogName().c_str());
    return kResultFalse;
  }
  parent_ = reinterpret_cast<std::uintptr_t>(parent);
  restarts_.clear();
  std::string error;
  int32_t width = 0, height = 0;
  plugin_.GetEditorSize(width, height);
  window_ = X11EditorWindow::Create(static_cast<std::uint32_t>(parent_), width, height, &error);
  visibility_ = X11EditorWindow::Visibility::kUnknown;
  if (window_ == nullptr || !StartView(error)) {
    std::fprintf(stderr, "%s: the editor view could not start: %s\n", LogName().c_str(), error.c_str());
    window_.reset();
    vst3::Release(runLoop_);
    runLoop_ = nullptr;
    parent_ = 0;
    return kResultFalse;
  }
  auto** timer = reinterpret_cast<v3_timer_handler**>(&timerHandler_);
  timerRegistered_ = Vtbl(runLoop_)->register_timer(runLoop_, timer, plugin_.IdlePeriodMs()) == kResultOk;
  if (!timerRegistered_) {
    // Only the timer writes what the view could not take at once (the page itself is larger than
    // a socket holds): without it the editor would stay blank.
    std::fprintf(stderr, "%s: the host's run loop refused the editor a timer; no editor is shown.\n",
                 LogName().c_str());
    Removed();
    return kResultFalse;
  }
  return kResultOk;
}

bool X11EditorView::StartView(std::string& error) {
  int32_t width = 0, height = 0;
  plugin_.GetEditorSize(width, height);
  webview::ViewProcessOptions options;
  options.program = program_;
  options.title = title_;
  options.parentWindow = window_->Id();
  options.width = width;
  options.height = height;
  webView_ = webview::ProcessWebView::Start(options, &error);
  if (webView_ == nullptr) return false;
  auto** events = reinterpret_cast<v3_event_handler**>(&eventHandler_);
  watchingSocket_ = Vtbl(runLoop_)->register_event_handler(runLoop_, events, webView_->Fd()) == kResultOk;
  askedWidth_ = width;
  askedHeight_ = height;
  if (Hidden()) webView_->SetVisible(false);
  // A new view asks for the page when it is ready; the page then gets the current values,
  // spectra and presets as on any load.
  plugin_.AttachEditor(webView_.get(), this);
  return true;
}

void X11EditorView::StopWatchingSocket() {
  if (!watchingSocket_ || runLoop_ == nullptr) return;
  watchingSocket_ = false;
  Vtbl(runLoop_)->unregister_event_handler(runLoop_, reinterpret_cast<v3_event_handler**>(&eventHandler_));
}

v3_result X11EditorView::Removed() {
  if (webView_ == nullptr && runLoop_ == nullptr) return kResultOk;
  StopWatchingSocket();
  if (timerRegistered_ && runLoop_ != nullptr) {
    Vtbl(runLoop_)->unregister_timer(runLoop_, reinterpret_cast<v3_timer_handler**>(&timerHandler_));
    timerRegistered_ = false;
  }
  plugin_.DetachEditor(webView_.get());
  webView_.reset();  // closes the socket and ends the view program
  // Nothing ticks for the ended views any more: they end now.
  for (auto& view : ending_) view->EndNow();
  ReportEndedViews();
  // Only now that no view program is left in it.
  window_.reset();
  if (runLoop_ != nullptr) vst3::Release(runLoop_);
  runLoop_ = nullptr;
  parent_ = 0;
  restartPending_ = false;
  return kResultOk;
}

void X11EditorView::OnFdIsSet(int) {
  if (webView_ == nullptr) return;
  webView_->OnReadable();
  if (!webView_->IsConnected()) OnViewEnded();
}

void X11EditorView::OnViewEnded() {
  // The view program has gone without being asked to (or was given up for not reading): the
  // host's window is empty now.
  StopWatchingSocket();
  plugin_.DetachEditor(webView_.get());
  // Its descriptor stays open until the view is destroyed, after the run loop has let go of it.
  ending_.push_back(std::move(webView_));
  ReportEndedViews();
  if (!MayRestart()) return;
  // Started from the timer rather than from inside the host's descriptor callback, which some
  // run loops do not expect to change their set of descriptors.
  if (timerRegistered_) restartPending_ = true;
  else Restart();
}

bool X11EditorView::MayRestart() {
  if (visibility_ == X11EditorWindow::Visibility::kGone) {
    std::fprintf(stderr,
                 "%s: the editor's window was destroyed while the editor was open; the editor view is not started "
                 "again until the editor is opened again.\n",
                 LogName().c_str());
    return false;
  }
  const auto now = std::chrono::steady_clock::now();
  while (!restarts_.empty() && now - restarts_.front() > kRestartWindow) restarts_.pop_front();
  if (restarts_.size() >= kMaxRestarts) {
    std::fprintf(stderr,
                 "%s: the editor view was started again %zu times within %lld seconds and still ended; it is not "
                 "started again until the editor is opened again.\n",
                 LogName().c_str(), kMaxRestarts, static_cast<long long>(kRestartWindow.count()));
    return false;
  }
  restarts_.push_back(now);
  return true;
}

void X11EditorView::Restart() {
  restartPending_ = false;
  if (runLoop_ == nullptr || webView_ != nullptr) return;
  std::string error;
  if (StartView(error)) return;
  std::fprintf(stderr, "%s: the editor view could not start again: %s\n", LogName().c_str(), error.c_str());
  if (MayRestart()) restartPending_ = timerRegistered_;
}

void X11EditorView::FollowVisibility() {
  if (window_ == nullptr) return;
  const X11EditorWindow::Visibility now = window_->Poll();
  if (now == visibility_ || now == X11EditorWindow::Visibility::kUnknown) return;
  const bool wasHidden = Hidden();
  visibility_ = now;
  if (webView_ != nullptr && Hidden() != wasHidden) webView_->SetVisible(!Hidden());
}

void X11EditorView::ReportEndedViews() {
  std::erase_if(ending_, [](const std::unique_ptr<webview::ProcessWebView>& view) {
    view->OnTick();
    if (!view->HasEnded()) return false;
    std::fprintf(stderr, "%s: the editor view has closed: %s\n", LogName().c_str(), view->ExitReason().c_str());
    return true;
  });
}

void X11EditorView::OnTimer() {
  FollowVisibility();
  if (webView_ != nullptr) {
    webView_->OnTick();
    // A view given up here, or while the plug-in was writing to it, is let go of here at the latest.
    if (!webView_->IsConnected()) OnViewEnded();
  }
  if (!ending_.empty()) ReportEndedViews();
  if (restartPending_) Restart();
  // Hosts that offer their run loop only to views (through the plug frame) deliver the
  // instance's deferred restarts here while the editor is open.
  instance_.RunDeferredFromUiTimer();
  // A hidden page is sent no spectrum frames; the first tick after it is shown sends the current one.
  if (!Hidden()) {
    try {
      plugin_.OnIdleTick();
    } catch (...) {
      // A frame that cannot be built now is simply not sent; the next tick tries again.
    }
  }
}

v3_result X11EditorView::GetSize(v3_view_rect* rect) const {
  if (rect == nullptr) return kResultInvalidArg;
  int32_t width = 0, height = 0;
  plugin_.GetEditorSize(width, height);
  rect->left = 0;
  rect->top = 0;
  rect->right = width;
  rect->bottom = height;
  return kResultOk;
}

v3_result X11EditorView::OnSize(const v3_view_rect* rect) {
  if (rect == nullptr) return kResultInvalidArg;
  const int32_t width = rect->right - rect->left;
  const int32_t height = rect->bottom - rect->top;
  if (width <= 0 || height <= 0) return kResultInvalidArg;
  plugin_.SetEditorSize(width, height);
  if (window_ != nullptr) window_->Resize(width, height);
  if (webView_ != nullptr) webView_->SetSize(width, height);
  return kResultOk;
}

v3_result X11EditorView::SetFrame(v3_plugin_frame** frame) {
  if (frame != nullptr) vst3::AddRef(frame);
  if (frame_ != nullptr) vst3::Release(frame_);
  frame_ = frame;
  return kResultOk;
}

v3_result X11EditorView::CheckSizeConstraint(v3_view_rect* rect) const {
  if (rect == nullptr) return kResultInvalidArg;
  const EditorLimits limits = plugin_.GetEditorLimits();
  const int32_t width = std::clamp(rect->right - rect->left, limits.minWidth, std::max(limits.minWidth, limits.maxWidth));
  const int32_t height =
      std::clamp(rect->bottom - rect->top, limits.minHeight, std::max(limits.minHeight, limits.maxHeight));
  rect->right = rect->left + width;
  rect->bottom = rect->top + height;
  return kResultOk;
}

bool X11EditorView::RequestEditorSize(int32_t width, int32_t height) {
  // Hosts answer a request with onSize; asking again for the same size would only repeat that.
  if (width == askedWidth_ && height == askedHeight_) return true;
  askedWidth_ = width;
  askedHeight_ = height;
  if (frame_ == nullptr) return false;
  v3_view_rect rect{0, 0, width, height};
  return Vtbl(frame_)->resize_view(frame_, AsView(), &rect) == kResultOk;
}

}  // namespace

v3_plugin_view** CreateEditorView(PluginInstance& instance, WrappedPlugin& plugin, HostServices host,
                                  const EditorViewProgram& program) {
  if (program.fileName.empty()) return nullptr;
  const std::string path = ViewProgramPath(program.fileName);
  if (!ViewProgramRuns(path)) return nullptr;
  return (new X11EditorView(instance, plugin, host, path, program.windowTitle))->AsView();
}

}  // namespace vardel::vst3
