#pragma once
// The framework's AAX describe step: turns one setup record into a processing component and adds
// it to the effect descriptor.

#include "platform/aax/collection.h"
#include "platform/aax/setup_record.h"

namespace vardel::aax {

// The component the describe step builds from a record, without adding it anywhere.
AaxComponent BuildAaxComponent(const AaxSetupRecord& record);

// Builds the component and adds it; returns the descriptor's result.
AAX_Result DescribeAaxComponent(AAX_IEffectDescriptor& descriptor, const AaxSetupRecord& record);

}  // namespace vardel::aax
