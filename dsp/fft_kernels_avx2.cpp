// FFT routines for processors with AVX2 and FMA (vectors of four complex values). Chosen at run
// time, so the plug-in still runs on any x86-64 processor. Built with GCC only: other compilers
// get the baseline routines alone.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)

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
