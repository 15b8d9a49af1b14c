#pragma once
// The plug-in base with a web-view editor: it builds the JavaScript calls the page answers (SPVFD,
// SCVFD, SCMFD, SAMFD, SMMFD), dispatches the JSON messages the page posts, describes every
// parameter once a page has loaded, runs the page-load hook when the view is ready, and carries out
// the page's resize requests. It sits on top of PluginBase so that it reaches parameters, host
// edits and the editor size directly; a plug-in with a web-view editor derives from it.
//
// Everything here runs on the UI thread; the audio thread never touches the web view.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/framework/plugin_base.h"
#include "platform/framework/text_format.h"
#include "platform/webview/web_view.h"

namespace vardel {

// Longest script a sender builds; longer output is cut at this length.
inline constexpr std::size_t kMaxScriptLength = 0x100000;
// Longest piece of a parameter description.
inline constexpr std::size_t kMaxDescriptionPieceLength = 8192;
// Control tag of messages that address no control.
inline constexpr std::int32_t kNoControlTag = -1;
// Message tag under which a parameter description travels in SCMFD.
inline constexpr std::int32_t kParamDescriptionMsgTag = -1;

class WebViewEditorDelegate : public PluginBase, public webview::WebViewListener {
public:
  WebViewEditorDelegate(const PluginConfig& config, const InstanceInfo& info);
  ~WebViewEditorDelegate() override;

  // ---- The web view (platform glue). Scripts are dropped while none is attached.
  // The view reports readiness, loads and page messages to this delegate until it is detached.
  void AttachWebView(webview::WebView* view);
  void DetachWebView();
  bool HasWebView() const noexcept { return webView_ != nullptr; }
  // Loads a document into the attached view; nothing without a view.
  void LoadHtml(std::string_view html);

  // ---- Senders: one script each, handed to the view without waiting for a result.
  // A plain value (flag clear) is stepped, clamped and normalised through its parameter first.
  void SendParamValueToPage(std::int32_t paramIdx, bool valueIsNormalised, double value) override;
  void SendControlValueToPage(std::int32_t ctrlTag, double normalized) override;
  void SendControlMessageToPage(std::int32_t ctrlTag, std::int32_t msgTag, std::int32_t dataSize,
                                const void* data) override;
  void SendArbitraryMessageToPage(std::int32_t msgTag, std::int32_t dataSize, const void* data) override;
  // The same script for a message that the next of its kind replaces (a spectrum frame): a view
  // that cannot take it at once drops it instead of holding it, and the page simply sees the next.
  void SendDroppableMessageToPage(std::int32_t msgTag, std::int32_t dataSize, const void* data);
  void SendMidiMessageToPage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

  // ---- Receivers.
  // One message the page posted (UTF-8 JSON). Anything malformed is ignored.
  void HandlePageMessage(std::string_view text);
  // The view exists and can load a page: undo the display scale (see SetDisplayScale), then run
  // the page-load hook.
  void HandleWebViewReady();
  // A page load completed: every parameter's description, then HandleEditorOpened().
  void HandlePageLoaded();

  // Appends the parameter's description document to text (each piece at most 8192 characters).
  // Names and labels are inserted unescaped, as the page expects; the plug-in's hold neither
  // quotes nor backslashes.
  static void WriteParamDescription(const IParam& param, std::int32_t index, std::string& text);

  // ---- Editor size.
  // Windows glue: the display scale of the host's window, recorded when the editor window opens
  // (after it has resized the editor to the scaled size). When it is above 1 and the configuration
  // asks for it, readiness divides the stored size by it again.
  void SetDisplayScale(float scale) noexcept { displayScale_ = scale; }
  float GetDisplayScale() const noexcept { return displayScale_; }
  // The page asked for a new size: store it and ask the host to follow. The size is kept within
  // the configured limits, so a damaged request never asks the host for an empty, negative or
  // giant view.
  void ResizeEditorFromPage(std::int32_t width, std::int32_t height);

  // ---- WebViewListener: the view's reports land on the handlers above.
  void OnWebViewReady() override { HandleWebViewReady(); }
  void OnPageLoaded() override { HandlePageLoaded(); }
  void OnPageMessage(std::string_view json) override { HandlePageMessage(json); }
  void OnWebViewDestroyed() override { webView_ = nullptr; }

protected:
  // A MIDI message from the page. This framework routes no MIDI; the default drops it.
  virtual void SendMidiMessageFromEditor(std::uint8_t /*status*/, std::uint8_t /*data1*/, std::uint8_t /*data2*/) {}

private:
  void SendScript(std::string_view format, std::initializer_list<FormatArg> args, bool droppable = false);
  void SendMessageScript(std::int32_t msgTag, std::int32_t dataSize, const void* data, bool droppable);

  webview::WebView* webView_ = nullptr;
  float displayScale_ = 1.0f;
};

}  // namespace vardel
