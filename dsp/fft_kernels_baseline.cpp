// FFT routines for every x86-64 processor (SSE2 vectors of two complex values).
#define VARDEL_FFT_VECTOR_FLOATS 4
#define VARDEL_FFT_KERNEL_SET kFftKernelsBaseline
#include "dsp/fft_kernels.inc"
