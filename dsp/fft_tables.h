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

// The split step of the real-input transform of n points (1024..32768) combines the bins k and
// n/2-k of the half-size transform. In split-radix order their positions pair up region by region:
// for q = 1, 2, 4, ..., n/8 the positions 2q..3q-1 pair with 3q..4q-1, and from q = 4 up every
// aligned block of four positions pairs with one aligned block of the other side, its values in
// the order (0, 1, 3, 2) or (2, 3, 0, 1). Twiddle entry q-1+j holds w_n^k for the bin k at
// position 2q+j; partner entry q/4-1+j/4 the position paired with 2q+j for j a multiple of four
// (its low two bits tell the order). Positions 0 and 1 hold the bins that pair with themselves.
constexpr int FftRealSplitCount(int n) { return n / 4 - 1; }
constexpr int FftRealSplitOffset(int n) { return n <= 1024 ? 0 : FftRealSplitOffset(n / 2) + FftRealSplitCount(n / 2); }
inline constexpr int kFftRealSplitStorageSize = FftRealSplitOffset(kFftMaxSize) + FftRealSplitCount(kFftMaxSize);

extern FftComplex gFftTwiddleStorage[kFftTwiddleStorageSize];
extern std::int32_t gFftPermutationTable[kFftPermutationTableSize];
extern std::uint16_t gFftRealSplitPartners[kFftRealSplitStorageSize];
extern FftComplex gFftRealSplitTwiddles[kFftRealSplitStorageSize];

// w_n^k = (cos, sin)(2*pi*k/n) for 0 < k < n/4 and 16 <= n, from the n-point table.
FftComplex RealFftTwiddle(int n, int k) noexcept;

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
