#include "aax/create_functions.h"

#include <exception>
#include <memory>
#include <new>

#include "aax/vardel_orvanthe_aax.h"
#include "platform/aax/editor_glue.h"
#include "platform/aax/effect_parameters.h"

namespace vardel {

aax::AAX_IACFUnknown* CreateAaxEffectParameters() {
  // A failed construction must not unwind into the host: it gets no instance instead.
  try {
    return new aax::AaxEffectParameters(NewAaxPluginInstance(InstanceInfo{}));
  } catch (const std::exception&) {
    return nullptr;
  }
}

aax::AAX_IACFUnknown* CreateAaxEffectGui() { return new (std::nothrow) aax::AAX_CEffectGUI_IPLUG(); }

}  // namespace vardel
