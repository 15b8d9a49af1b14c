#include "plugin/vardel_orvanthe.h"

namespace vardel {

void VardelOrvanthe::SendSpectrumFrame() {}

}  // namespace vardel
