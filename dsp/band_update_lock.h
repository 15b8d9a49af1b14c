#pragma once
// The one lock under which every band of every plug-in instance applies its settings to its
// filters. Constant-initialised, so it is usable from the moment the module is loaded.

#include <mutex>

namespace vardel {

extern std::mutex BandUpdateLock;

}  // namespace vardel
