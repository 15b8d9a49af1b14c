#pragma once
// The two objects an AAX host creates through the effect's description: the plug-in object
// (effect parameters) and the editor object.

#include "platform/aax/collection.h"

namespace vardel {

// A new plug-in object, or null when constructing the plug-in failed.
aax::AAX_IACFUnknown* CreateAaxEffectParameters();
// A new editor object, connected to its plug-in object by the host.
aax::AAX_IACFUnknown* CreateAaxEffectGui();

}  // namespace vardel
