// FFT routines for processors with AVX2 and FMA (vectors of four complex values), chosen at run
// time (dsp/cpu_dispatch.h). The shared kernel file is compiled for AVX2 as a whole by a GCC
// pragma; other compilers get the baseline routines alone.
#include "dsp/cpu_dispatch.h"

#if VARDEL_CPU_DISPATCH_PRAGMA

#pragma GCC target("avx2,fma")
#define VARDEL_FFT_VECTOR_FLOATS 8
#define VARDEL_FFT_KERNEL_SET kFftKernelsAvx2
#include "dsp/fft_kernels.inc"

namespace vardel::fft_detail {
extern const bool kFftHaveAvx2Kernels;
const bool kFftHaveAvx2Kernels = true;
}  // namespace vardel::fft_detail

#else

#include "dsp/fft_tables.h"

namespace vardel::fft_detail {
extern const FftKernelSet kFftKernelsAvx2;
const FftKernelSet kFftKernelsAvx2 = {};
extern const bool kFftHaveAvx2Kernels;
const bool kFftHaveAvx2Kernels = false;
}  // namespace vardel::fft_detail

#endif
