/*
 * Builds the process-wide tables the FFT kernels read and sends each transform to the kernel set
 * chosen for the processor. InitFftTables fills the twiddle tables, then the permutation rows,
 * then the real-split tables that read both, and only then publishes the kernel set and the ready
 * flag. ComplexFft picks a kernel by log2 of the size; FftBinIndex and FftBinIndexRow read the
 * rows that SplitRadixIndex defines.
 */
#include "dsp/complex_fft.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>

#include "dsp/cpu_dispatch.h"
#include "dsp/fft_tables.h"

namespace vardel {
namespace fft_detail {

// The permutation row of size n starts at n - 2, the sum of all smaller sizes: n = 8 starts at 2 +
// 4 = 6.
alignas(64) FftComplex gFftTwiddleStorage[kFftTwiddleStorageSize];
alignas(64) std::int32_t gFftPermutationTable[kFftPermutationTableSize];
alignas(64) std::uint16_t gFftRealSplitPartners[kFftRealSplitStorageSize];
alignas(64) FftComplex gFftRealSplitTwiddles[kFftRealSplitStorageSize];

// Entry k - 1 holds angle k/n of a turn; past the eighth turn, cos and sin swap with angle n/4 - k
// (n = 1024, k = 200: entry 55, parts exchanged).
FftComplex RealFftTwiddle(int n, int k) noexcept {
  const FftComplex* table = gFftTwiddleStorage + FftTwiddleOffset(n);
  if (k < n / 8) return table[k - 1];
  if (k == n / 8) return {kFftSqrtHalf, kFftSqrtHalf};
  const FftComplex mirrored = table[n / 4 - k - 1];
  return {mirrored.im, mirrored.re};
}

}  // namespace fft_detail

namespace {

using fft_detail::FftKernelSet;

std::atomic<bool> gFftTablesReady{false};
std::mutex gFftTablesBuildMutex;

// The routines in use. The baseline set until the tables are built; sizes 2 and 4 need no table and
// may run before that. Relaxed is enough: a caller that transforms 8 points or more has already
// seen gFftTablesReady with acquire, which orders this store before its load.
std::atomic<const FftKernelSet*> gFftKernels{&fft_detail::kFftKernelsBaseline};

FftComplex* TwiddleTable(int n) { return fft_detail::gFftTwiddleStorage + fft_detail::FftTwiddleOffset(n); }

// Entry e of size n holds angle (e + 1)/n of a turn, and the size-16 entries written out follow
// that rule. Sizes go upward because odd entries reuse the size below: n = 32, e = 1 is 1/16,
// entry 0 of size 16.
void BuildTwiddleTables() {
  FftComplex* t16 = TwiddleTable(16);
  t16[0] = {0.9238795f, 0.38268343f};
  t16[1] = {kFftSqrtHalf, kFftSqrtHalf};
  t16[2] = {0.38268343f, 0.9238795f};
  constexpr double kTwoPi = 6.283185307179586476925286766559;
  for (int n = 32; n <= kFftMaxSize; n *= 2) {
    FftComplex* table = TwiddleTable(n);
    const FftComplex* half = TwiddleTable(n / 2);
    const double step = kTwoPi / n;
    const int count = fft_detail::FftTwiddleCount(n);
    for (int e = 0; e < count; ++e) {
      if (e % 2 == 1) {
        table[e] = half[(e - 1) / 2];  // r = e + 1 is even: the same angle as r / 2 of the half size
      } else {
        const double angle = (e + 1) * step;
        table[e] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
      }
    }
  }
}

// row[k] gets the position holding frequency n - k. For n = 4, positions 1, 2, 3 hold frequencies
// 2, 1, 3, so bins 1, 2, 3 sit at positions 3, 1, 2.
void BuildPermutationTable() {
  for (int n = 2; n <= kFftMaxSize; n *= 2) {
    std::int32_t* row = fft_detail::gFftPermutationTable + (n - 2);
    row[0] = 0;
    for (int p = 1; p < n; ++p) {
      row[n - SplitRadixIndex(static_cast<unsigned>(p), static_cast<unsigned>(n))] = p;
    }
  }
}

// Needs the twiddle and permutation tables.
void BuildRealSplitTables() {
  static_assert(kFftMaxSize / 2 <= 65536, "positions of the half-size transform fit 16 bits");
  // For each q, positions 2q to 3q - 1 of the half-size transform fill twiddle slots q - 1 + j, so
  // q = 1, 2, 4 fill slots 0, 1-2 and 3-6.
  for (int n = 1024; n <= kFftMaxSize; n *= 2) {
    const unsigned half = static_cast<unsigned>(n / 2);
    const std::int32_t* row = FftBinIndexRow(static_cast<int>(half));
    FftComplex* twiddles = fft_detail::gFftRealSplitTwiddles + fft_detail::FftRealSplitOffset(n);
    std::uint16_t* partners = fft_detail::gFftRealSplitPartners + fft_detail::FftRealSplitOffset(n);
    for (unsigned q = 1; q <= half / 4; q *= 2) {
      for (unsigned j = 0; j < q; ++j) {
        const unsigned position = 2 * q + j;
        const unsigned k = (half - static_cast<unsigned>(SplitRadixIndex(position, half))) & (half - 1);
        if (k < half / 2) {
          twiddles[q - 1 + j] = fft_detail::RealFftTwiddle(n, static_cast<int>(k));
        } else {
          // w_n^k = -conj(w_n^(n/2-k)): the same pair seen from its other bin.
          const FftComplex w = fft_detail::RealFftTwiddle(n, static_cast<int>(half - k));
          twiddles[q - 1 + j] = {-w.re, w.im};
        }
        // From q = 4, every fourth position stores where the mirror bin half - k lies: q = 4 at
        // slot 0, q = 8 at slots 1-2.
        if (q >= 4 && j % 4 == 0)
          partners[q / 4 - 1 + j / 4] = static_cast<std::uint16_t>(row[(half - k) & (half - 1)]);
      }
    }
  }
}

const FftKernelSet* ChooseKernels() {
  if (fft_detail::kFftHaveAvx2Kernels && CpuHasAvx2Fma()) return &fft_detail::kFftKernelsAvx2;
  return &fft_detail::kFftKernelsBaseline;
}

}  // namespace

void InitFftTables() noexcept {
  if (gFftTablesReady.load(std::memory_order_acquire)) return;
  // Only the first calls of the process get here; they wait for one build.
  std::lock_guard<std::mutex> lock(gFftTablesBuildMutex);
  // The mutex orders a finished build before this load, so a later caller returns here instead of
  // rebuilding.
  if (gFftTablesReady.load(std::memory_order_relaxed)) return;
  BuildTwiddleTables();
  BuildPermutationTable();
  BuildRealSplitTables();
  // Stored before the release of the flag, so a reader that acquires the flag also sees these
  // kernels.
  gFftKernels.store(ChooseKernels(), std::memory_order_relaxed);
  gFftTablesReady.store(true, std::memory_order_release);
}

void ComplexFft(FftComplex* buffer, int n, int inverse) noexcept {
  // The kernel arrays are indexed by log2 n: 1 for n = 2, up to 15 for kFftMaxSize.
  if (n < 2 || n > kFftMaxSize || (n & (n - 1)) != 0) return;
  const FftKernelSet* kernels = gFftKernels.load(std::memory_order_relaxed);
  const int log2n = std::countr_zero(static_cast<unsigned>(n));
  (inverse == 0 ? kernels->forward[log2n] : kernels->inverse[log2n])(buffer);
}

const FftKernelSet& fft_detail::ActiveFftKernels() noexcept { return *gFftKernels.load(std::memory_order_relaxed); }

int FftBinIndex(int n, int k) noexcept { return fft_detail::gFftPermutationTable[n - 2 + k]; }

const std::int32_t* FftBinIndexRow(int n) noexcept { return fft_detail::gFftPermutationTable + (n - 2); }

// The first half of the positions holds the even frequencies of the half size, the third quarter
// holds 4m + 1 and the last quarter holds 4m - 1, wrapped by the mask. For n = 4, p = 3, 4·0 - 1
// wraps to 3.
int SplitRadixIndex(unsigned p, unsigned n) noexcept {
  if (n < 3) return static_cast<int>(p);
  if (p < n / 2) return 2 * SplitRadixIndex(p, n / 2);
  const unsigned pp = p - n / 2, q = n / 4;
  if (pp < q) return 4 * SplitRadixIndex(pp, q) + 1;
  return static_cast<int>(static_cast<unsigned>(4 * SplitRadixIndex(pp - q, q) - 1) & (n - 1));
}

}  // namespace vardel
