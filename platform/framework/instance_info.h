#pragma once
// What a host format hands to a new plug-in instance. The VST3 and AAX paths pass an empty record;
// the plug-in passes it to its base unchanged and reads nothing from it.

namespace vardel {

struct InstanceInfo {};

}  // namespace vardel
