/*
 * Answers the processor-feature queries: with dispatch on, each asks GCC's builtins once and
 * caches the answer in a local static; otherwise both answer false.
 */
#include "dsp/cpu_dispatch.h"

namespace vardel {

#if VARDEL_CPU_DISPATCH
bool CpuHasAvx() noexcept {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return has;
}

bool CpuHasAvx2Fma() noexcept {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
  }();
  return has;
}
#else
bool CpuHasAvx() noexcept { return false; }
bool CpuHasAvx2Fma() noexcept { return false; }
#endif

}  // namespace vardel
