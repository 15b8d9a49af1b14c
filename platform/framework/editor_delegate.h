#pragma once
// The editor side of the plug-in base: the hooks through which the editor reaches the plug-in, the
// senders through which the plug-in reaches the editor page, and the page-load hook the plug-in
// stores for the web view to run when it is ready.
//
// Every operation here runs on the UI thread. The senders drop their message while no page is
// attached (hosts may tick the plug-in long before, or without ever, opening its editor); the page
// bridge gives them their wire format.

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/framework/change_source.h"

namespace vardel {

class EditorDelegate {
public:
  using PageLoadFunction = std::function<void()>;

  EditorDelegate() = default;
  virtual ~EditorDelegate() = default;
  EditorDelegate(const EditorDelegate&) = delete;
  EditorDelegate& operator=(const EditorDelegate&) = delete;

  // ---- Hooks the plug-in overrides; the defaults do nothing ----
  // The page has loaded and been given its parameter descriptions.
  virtual void HandleEditorOpened() {}
  virtual void HandleEditorClosed() {}
  // The host resized the window that holds the editor (pixels).
  virtual void HandleParentResize(std::int32_t /*width*/, std::int32_t /*height*/) {}
  // A tagged message from the page. data holds dataSize bytes (text, possibly NUL-padded).
  virtual bool HandleEditorMessage(std::int32_t /*msgTag*/, std::int32_t /*ctrlTag*/, std::int32_t /*dataSize*/,
                                   const void* /*data*/) {
    return false;
  }
  // Editor-side follow-up of a parameter change, after HandleParamChange.
  virtual void HandleParamChangeForEditor(std::int32_t /*paramIdx*/, EParamSource /*source*/) {}

  // ---- Senders to the page ----
  virtual void SendParamValueToPage(std::int32_t /*paramIdx*/, bool /*valueIsNormalised*/, double /*value*/) {}
  virtual void SendControlValueToPage(std::int32_t /*ctrlTag*/, double /*normalized*/) {}
  virtual void SendControlMessageToPage(std::int32_t /*ctrlTag*/, std::int32_t /*msgTag*/, std::int32_t /*dataSize*/,
                                        const void* /*data*/) {}
  virtual void SendArbitraryMessageToPage(std::int32_t /*msgTag*/, std::int32_t /*dataSize*/, const void* /*data*/) {}

  // ---- Page-load hook ----
  void SetPageLoadHook(PageLoadFunction hook) { pageLoadHook_ = std::move(hook); }
  bool HasPageLoadHook() const noexcept { return static_cast<bool>(pageLoadHook_); }
  void RunPageLoadHook() {
    if (pageLoadHook_) pageLoadHook_();
  }

private:
  PageLoadFunction pageLoadHook_;
};

}  // namespace vardel
