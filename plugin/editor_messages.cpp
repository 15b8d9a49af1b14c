#include "plugin/vardel_orvanthe.h"

namespace vardel {

void VardelOrvanthe::HandleEditorOpened() {
  for (std::int32_t i = 0; i < NParams(); ++i) SendParamValueToPage(i, true, GetParam(i)->GetNormalized());
}

bool VardelOrvanthe::HandleEditorMessage(std::int32_t /*msgTag*/, std::int32_t /*ctrlTag*/,
                                         std::int32_t /*dataSize*/, const void* /*data*/) {
  return true;
}

}  // namespace vardel
