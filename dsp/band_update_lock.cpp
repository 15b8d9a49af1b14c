#include "dsp/band_update_lock.h"

namespace vardel {

constinit std::mutex BandUpdateLock;

}  // namespace vardel
