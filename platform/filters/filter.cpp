/*
 * Parameter lookup and update by identifier, built on the virtual accessors.
 */
#include "platform/filters/filter.h"

namespace Dsp {

int Filter::findParamId(int id) const noexcept {
  const int n = getNumParams();
  for (int i = 0; i < n; ++i) {
    if (getParamInfo(i).id == id) return i;
  }
  return -1;
}

void Filter::setParamById(int id, double value) noexcept {
  const int index = findParamId(id);
  if (index < 0) return;
  // A copy, since setParams takes and applies the whole array.
  Params p = getParams();
  p[index] = value;
  setParams(p);
}

}  // namespace Dsp
