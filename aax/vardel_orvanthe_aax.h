#pragma once
// The AAX deliverable's plug-in class: the plug-in as every deliverable has it, speaking as the AAX
// deliverable (its own version), with the view interface through which the framework's AAX editor
// glue attaches the host's view container.

#include <memory>

#include "platform/aax/effect_parameters.h"
#include "platform/aax/view_interface.h"
#include "platform/framework/instance_info.h"
#include "plugin/vardel_orvanthe.h"

namespace vardel {

class VardelOrvantheAax final : public VardelOrvanthe, public aax::AaxViewInterfaceProvider {
public:
  explicit VardelOrvantheAax(const InstanceInfo& info);

  aax::IPlugAAXView_Interface* GetAaxViewInterface() override { return &viewInterface; }

private:
  aax::IPlugAAXView_Interface viewInterface;
};

// Creates an instance under the same creation lock as every other instance of the process.
// Throws what the constructor throws.
std::unique_ptr<VardelOrvantheAax> NewAaxPluginInstance(const InstanceInfo& info);

}  // namespace vardel
