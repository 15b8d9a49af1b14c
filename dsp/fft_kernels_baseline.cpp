// FFT routines for every processor: vectors of two complex values, SSE2 registers on x86-64 when
// the compiler has vector extensions.
#define VARDEL_FFT_VECTOR_FLOATS 4
#define VARDEL_FFT_KERNEL_SET kFftKernelsBaseline
#include "dsp/fft_kernels.inc"
