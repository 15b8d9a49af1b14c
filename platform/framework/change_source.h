#pragma once
// Where a parameter change comes from, as reported to PluginBase::HandleParamChange.

#include <cstdint>

namespace vardel {

enum EParamSource : std::int32_t {
  kChangeFromHost = 1,    // host automation (VST3: audio thread, before the block; AAX: host's thread)
  kChangeFromRecall = 2,  // state chunk or preset slot read; every parameter in index order
  kChangeFromPage = 3,    // the editor page moved a control (UI thread)
};

}  // namespace vardel
