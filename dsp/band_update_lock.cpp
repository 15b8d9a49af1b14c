#include "dsp/band_update_lock.h"

namespace vardel {

#if defined(_WIN32)
// mingw's std::mutex (on winpthreads) cannot be constant-initialised; its dynamic initialisation
// still runs when the module is loaded, before any instance can exist.
std::mutex BandUpdateLock;
#else
constinit std::mutex BandUpdateLock;
#endif

}  // namespace vardel
