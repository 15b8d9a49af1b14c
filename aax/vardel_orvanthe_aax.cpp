/*
 * Builds the AAX plug-in from the AAX deliverable's configuration, holding the process-wide
 * plug-in creation lock during construction.
 */
#include "aax/vardel_orvanthe_aax.h"

#include <mutex>

namespace vardel {

VardelOrvantheAax::VardelOrvantheAax(const InstanceInfo& info)
    : VardelOrvanthe(info, DeliverableConfigFor(Deliverable::kWindowsAax)) {}

std::unique_ptr<VardelOrvantheAax> NewAaxPluginInstance(const InstanceInfo& info) {
  std::lock_guard lock(PluginCreationLock());
  return std::make_unique<VardelOrvantheAax>(info);
}

}  // namespace vardel
