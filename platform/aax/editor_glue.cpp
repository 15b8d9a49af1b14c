/*
 * Forwards the host's view lifecycle to the AaxEditorClient set by Initialize. A create opens the
 * editor and then gives the container to the view interface, and a delete undoes this in reverse:
 * it clears the container before closing. viewOpen_ makes a delete without a successful create do
 * nothing.
 */
#include "platform/aax/editor_glue.h"

namespace vardel::aax {

void AAX_CEffectGUI_IPLUG::CreateViewContents(AAX_IViewContainer* container, void* nativeView) {
  if (!client_ || !client_->HasEditor()) return;
  client_->OpenEditor(nativeView);
  viewOpen_ = true;
  if (IPlugAAXView_Interface* view = client_->GetAaxViewInterface()) view->SetViewContainer(container);
}

void AAX_CEffectGUI_IPLUG::DeleteViewContents() {
  if (!client_ || !viewOpen_) return;
  // Cleared first, so a second delete returns at the check above.
  viewOpen_ = false;
  if (IPlugAAXView_Interface* view = client_->GetAaxViewInterface()) view->SetViewContainer(nullptr);
  client_->CloseEditor();
}

AAX_Result AAX_CEffectGUI_IPLUG::SetControlHighlightInfo(std::int32_t paramIdx, bool highlighted,
                                                         std::int32_t colour) {
  IPlugAAXView_Interface* view = client_ ? client_->GetAaxViewInterface() : nullptr;
  if (!view) return AAX_ERROR_INVALID_PARAMETER_ID;
  view->SetControlHighlightInfo(paramIdx, highlighted, colour);
  return AAX_SUCCESS;
}

}  // namespace vardel::aax
