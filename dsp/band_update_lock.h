#pragma once
// The one lock under which every band of every plug-in instance applies its settings to its
// filters. Initialised when the module is loaded (constant-initialised where the runtime allows).

#include <mutex>

namespace vardel {

extern std::mutex BandUpdateLock;

}  // namespace vardel
