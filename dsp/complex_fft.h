#pragma once
// In-place complex FFT of single-precision data for the power-of-two sizes 2 to kFftMaxSize.
//
// The transform is a conjugate-pair split-radix algorithm: forward is a decimation in frequency,
// inverse a decimation in time, and neither reorders. After a forward transform bin k lies at
// buffer position FftBinIndex(n, k); the inverse takes its input in that same order and returns the
// signal in natural order. Neither direction scales: forward then inverse gives n times the input.
//
// Call InitFftTables() (cheap after the first call) before the first transform of 8 points or more.
// Every transform is reentrant, allocates nothing and computes no sine or cosine.

#include <cstdint>

namespace vardel {

struct FftComplex {
  float re;
  float im;
};
static_assert(sizeof(FftComplex) == 2 * sizeof(float), "real and imaginary parts alternate in memory");

inline constexpr int kFftMaxSize = 32768;
// Factor of the eighth-turn twiddle (sqrt(1/2), sqrt(1/2)) in single precision.
inline constexpr float kFftSqrtHalf = 0.70710677f;

// Builds the process-wide twiddle and permutation tables on the first call; later calls cost one
// acquire load. A call that arrives while another thread builds waits for the build to finish.
void InitFftTables() noexcept;

// Transforms the n values of buffer in place; inverse == 0 selects the forward direction.
// An n that is not a power of two from 2 to kFftMaxSize leaves the buffer untouched.
void ComplexFft(FftComplex* buffer, int n, int inverse) noexcept;

// Transform of n real samples in place (n a power of two from 2 to kFftMaxSize, else untouched).
// Forward packs (2*X[0], 2*X[n/2]) at position 0 and 2*X[k] at FftBinIndex(n/2, k) for
// k = 1..n/2-1. Inverse takes the same packing unscaled and returns n times the signal.
void RealFft(float* buffer, int n, int inverse) noexcept;

// Position of bin k after a forward transform of size n. Arguments are not checked: n must be a
// supported size, 0 <= k < n, and the tables must be built.
int FftBinIndex(int n, int k) noexcept;

// The whole permutation row for size n: row[k] == FftBinIndex(n, k).
const std::int32_t* FftBinIndexRow(int n) noexcept;

// The frequency (positive exponent) that a forward transform of size n leaves at position p.
int SplitRadixIndex(unsigned p, unsigned n) noexcept;

// Element-wise products of count complex values. A count below 2 or an odd count does nothing.
void FftComplexMultiply(FftComplex* dest, const FftComplex* src, int count) noexcept;                    // dest *= src
void FftComplexProduct(FftComplex* dest, const FftComplex* a, const FftComplex* b, int count) noexcept;   // dest = a*b
void FftComplexMultiplyAdd(FftComplex* dest, const FftComplex* a, const FftComplex* b, int count) noexcept;  // dest += a*b

}  // namespace vardel
