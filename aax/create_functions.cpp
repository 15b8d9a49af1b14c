#include "aax/create_functions.h"

#include <new>

#include "platform/aax/editor_glue.h"

namespace vardel {

aax::AAX_IACFUnknown* CreateAaxEffectParameters() {
  // The plug-in object joins the description once the plug-in class can be wrapped for AAX.
  return nullptr;
}

aax::AAX_IACFUnknown* CreateAaxEffectGui() { return new (std::nothrow) aax::AAX_CEffectGUI_IPLUG(); }

}  // namespace vardel
