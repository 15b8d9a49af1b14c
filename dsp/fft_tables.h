#pragma once
// Process-wide tables behind the complex FFT. Written once by InitFftTables, read-only afterwards.
//
// This header is also included by the translation unit compiled for wider instruction sets, so it
// declares data only: an inline function defined here could be emitted with those instructions and
// picked by the linker for every caller.

#include <cstdint>

#include "dsp/complex_fft.h"

namespace vardel::fft_detail {

// Twiddle table of size n (16..32768): entry r-1 holds (cos(2*pi*r/n), sin(2*pi*r/n)). Tables up to
// 512 cover r = 1..n/4-1; from 1024 up only the first octant, r = 1..n/8-1.
constexpr int FftTwiddleCount(int n) { return n <= 512 ? n / 4 - 1 : n / 8 - 1; }

// Offset of the n-point table in the shared storage; the tables lie back to back from 16 up.
constexpr int FftTwiddleOffset(int n) { return n <= 16 ? 0 : FftTwiddleOffset(n / 2) + FftTwiddleCount(n / 2); }

inline constexpr int kFftTwiddleStorageSize = FftTwiddleOffset(kFftMaxSize) + FftTwiddleCount(kFftMaxSize);
inline constexpr int kFftPermutationTableSize = 65536;

extern FftComplex gFftTwiddleStorage[kFftTwiddleStorageSize];
extern std::int32_t gFftPermutationTable[kFftPermutationTableSize];

// One routine per supported size, indexed by log2(n) (entry 0 unused).
using FftKernel = void (*)(FftComplex*);
// The split steps of the real-input transform of n points, from 1024 up (octant tables).
using FftRealSplit = void (*)(FftComplex*, unsigned n);
struct FftKernelSet {
  FftKernel forward[16];
  FftKernel inverse[16];
  FftRealSplit realSplitForward;
  FftRealSplit realSplitInverse;
};

// Every x86-64 processor runs the baseline set; the AVX2+FMA set exists only where the compiler
// can build it and is chosen once, when the tables are built, if the processor supports it.
extern const FftKernelSet kFftKernelsBaseline;
extern const FftKernelSet kFftKernelsAvx2;
extern const bool kFftHaveAvx2Kernels;

// The set the transforms use: the widest the processor runs, once the tables are built.
const FftKernelSet& ActiveFftKernels() noexcept;

}  // namespace vardel::fft_detail
