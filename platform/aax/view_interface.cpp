/*
 * Implements the view interface's empty highlight handler and the editor resize that forwards a
 * changed size to the host container.
 */
#include "platform/aax/view_interface.h"

namespace vardel::aax {

void IPlugAAXView_Interface::SetControlHighlightInfo(std::int32_t, bool, std::int32_t) {}

bool ResizeAaxEditor(IPlugAAXView_Interface* view, AaxEditorSize& stored, std::int32_t width,
                     std::int32_t height) {
  if (width != stored.width || height != stored.height) {
    if (view && view->GetViewContainer()) {
      // AAX_Point takes the vertical value first, so height precedes width.
      AAX_Point size{static_cast<float>(height), static_cast<float>(width)};
      view->GetViewContainer()->SetViewSize(size);
    }
  }
  stored = {width, height};
  return true;
}

}  // namespace vardel::aax
