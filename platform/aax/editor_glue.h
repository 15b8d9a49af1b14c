#pragma once
// The framework's AAX editor object: what the host creates through the editor create function
// and talks to about the plug-in's view. It reaches the plug-in only through AaxEditorClient.

#include <cstdint>

#include "platform/aax/aax_result.h"
#include "platform/aax/collection.h"
#include "platform/aax/view_interface.h"

namespace vardel::aax {

// What the editor object needs of the plug-in object it belongs to.
class AaxEditorClient {
public:
  virtual ~AaxEditorClient() = default;
  virtual bool HasEditor() const = 0;
  virtual void OpenEditor(void* nativeView) = 0;
  virtual void CloseEditor() = 0;
  // The plug-in's view interface; null for a plug-in without one (the framework's base answer).
  virtual IPlugAAXView_Interface* GetAaxViewInterface() = 0;
};

class AAX_CEffectGUI_IPLUG : public AAX_IACFUnknown {
public:
  // The host connects the editor object to its plug-in object before showing any view.
  void Initialize(AaxEditorClient* client) noexcept { client_ = client; }

  // The host gives the editor its native view and the container that holds it.
  void CreateViewContents(AAX_IViewContainer* container, void* nativeView);
  // The host takes the view away. The container is forgotten with it, so that nothing can reach a
  // container the host has already destroyed.
  void DeleteViewContents();

  // Answers success when the plug-in has a view interface to pass the request to, otherwise the
  // host's invalid-parameter error.
  AAX_Result SetControlHighlightInfo(std::int32_t paramIdx, bool highlighted, std::int32_t colour);

private:
  AaxEditorClient* client_ = nullptr;
  bool viewOpen_ = false;
};

}  // namespace vardel::aax
