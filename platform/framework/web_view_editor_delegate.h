#pragma once
// The framework's side of a web-view editor: it builds the JavaScript calls the page answers
// (SPVFD, SCVFD, SCMFD, SAMFD, SMMFD), dispatches the JSON messages the page posts, describes the
// parameters once a page has loaded, runs the page-load hook when the view is ready, and keeps the
// editor size. All of it runs on the UI thread; nothing here is touched by the audio thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/framework/editor_size.h"
#include "platform/framework/text_format.h"
#include "platform/webview/web_view.h"

namespace vardel::framework {

// Longest script a sender builds; longer output is cut at this length.
inline constexpr std::size_t kMaxScriptLength = 0x100000;
// Longest piece of a parameter description.
inline constexpr std::size_t kMaxDescriptionPieceLength = 8192;
// Control tag of messages that address no control.
inline constexpr int kNoControlTag = -1;
// Message tag under which a parameter description travels in SCMFD.
inline constexpr int kParamDescriptionMsgTag = -1;

struct EditorConfig {
  EditorSize size;
  EditorSizeLimits limits;
  // Windows builds: the window-opening step scaled the stored size by the display scale; when the
  // view is ready the size is divided by it again, before the page is loaded.
  bool divideSizeByDisplayScaleWhenReady = false;
};

class WebViewEditorDelegate : public webview::WebViewListener {
public:
  explicit WebViewEditorDelegate(const EditorConfig& config);
  ~WebViewEditorDelegate() override;
  WebViewEditorDelegate(const WebViewEditorDelegate&) = delete;
  WebViewEditorDelegate& operator=(const WebViewEditorDelegate&) = delete;

  // --- The web view (platform glue). Scripts are dropped while none is attached.
  void AttachWebView(webview::WebView* view);
  void DetachWebView();
  bool HasWebView() const noexcept { return webView_ != nullptr; }
  // Loads a document into the attached view; nothing without a view.
  void LoadHtml(std::string_view html);

  // --- Senders: one script each, handed to the view without waiting for a result.
  // A plain value (flag clear) is stepped, clamped and normalised through the parameter first.
  void SendParamValueToPage(int paramIdx, bool valueIsNormalised, double value);
  void SendControlValueToPage(int ctrlTag, double normalisedValue);
  void SendControlMessageToPage(int ctrlTag, int msgTag, int dataSize, const void* data);
  void SendArbitraryMessageToPage(int msgTag, int dataSize, const void* data);
  void SendMidiMessageToPage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

  // --- Receivers.
  // One message the page posted (UTF-8 JSON). Anything malformed is ignored.
  void HandlePageMessage(std::string_view text);
  // The view exists and can load a page: adjust the size (Windows) and run the page-load hook.
  void HandleWebViewReady();
  // A page load completed: describe every parameter, then HandleEditorOpened().
  void HandlePageLoaded();

  // --- Page-load hook: set once by the plug-in's constructor.
  void SetPageLoadHook(std::function<void()> hook) { pageLoadHook_ = std::move(hook); }

  // --- Editor size.
  EditorSize GetEditorSize() const noexcept { return size_; }
  const EditorSizeLimits& GetEditorSizeLimits() const noexcept { return limits_; }
  // The framework's record of the size (window opening, host resize).
  void SetEditorSize(EditorSize size) noexcept { size_ = size; }
  // The display scale of the host window, recorded when the editor window opens.
  void SetDisplayScale(float scale) noexcept { displayScale_ = scale; }
  float GetDisplayScale() const noexcept { return displayScale_; }
  // The page asked for a new size: store it and ask the host to follow. Kept inside the limits,
  // so a damaged request can never ask the host for a zero, negative or giant view.
  void ResizeEditorFromPage(int width, int height);

  // WebViewListener: the view's reports land on the handlers above.
  void OnWebViewReady() override { HandleWebViewReady(); }
  void OnPageLoaded() override { HandlePageLoaded(); }
  void OnPageMessage(std::string_view json) override { HandlePageMessage(json); }

protected:
  // --- What the plug-in base provides to the editor.
  virtual int EditorParamCount() const = 0;
  // The normalised value of `plainValue` for the parameter; false for an unknown index.
  virtual bool NormaliseForEditor(int paramIdx, double plainValue, double& normalised) const = 0;
  // Appends the parameter's description document (WriteParamDescription) to `text`.
  virtual void DescribeParamForEditor(int paramIdx, std::string& text) const = 0;
  // A control on the page moved: set the parameter, inform the host, notify the plug-in.
  virtual void SetParameterValueFromEditor(int paramIdx, double normalisedValue) = 0;
  virtual void BeginParamGestureFromEditor(int /*paramIdx*/) {}
  virtual void EndParamGestureFromEditor(int /*paramIdx*/) {}
  virtual void SendMidiMessageFromEditor(std::uint8_t /*status*/, std::uint8_t /*data1*/, std::uint8_t /*data2*/) {}
  // A tagged message from the page; `data` holds `dataSize` bytes followed by one zero byte.
  virtual bool HandleEditorMessage(int msgTag, int ctrlTag, int dataSize, const void* data) = 0;
  // The page has its descriptions; the plug-in sends values, information and lists.
  virtual void HandleEditorOpened() {}
  // Ask the host to resize the plug-in's view (format wrapper).
  virtual void RequestHostResize(EditorSize /*size*/) {}

private:
  void SendScript(std::string_view format, std::initializer_list<FormatArg> args);

  webview::WebView* webView_ = nullptr;
  std::function<void()> pageLoadHook_;
  EditorSize size_;
  EditorSizeLimits limits_;
  bool divideSizeByDisplayScaleWhenReady_;
  float displayScale_ = 1.0f;
};

}  // namespace vardel::framework
