#pragma once
// The host's side of parameter automation: where an AAX plug-in reports edits made in its editor.
// The host records them and answers by updating the parameter (AaxEffectParameters::
// UpdateParameterNormalizedValue), as it does for its own automation.

#include <cstdint>

#include "platform/aax/aax_result.h"

namespace vardel::aax {

class AAX_IAutomationDelegate {
public:
  virtual ~AAX_IAutomationDelegate() = default;
  virtual AAX_Result TouchParameter(std::int32_t paramIdx) = 0;
  virtual AAX_Result PostSetValueRequest(std::int32_t paramIdx, double normalized) = 0;
  virtual AAX_Result ReleaseParameter(std::int32_t paramIdx) = 0;
};

}  // namespace vardel::aax
