/*
 * Tests for the complex and real FFTs. Each runnable kernel set is checked against a
 * double-precision reference DFT, and exact results are required for impulses, constants and the
 * two smallest sizes. The file also checks the permuted bin order, the twiddle tables, that
 * unsupported sizes do nothing, that the transforms allocate nothing, the three complex products,
 * and the packed real transform with its split step. A forward transform writes bin k at position
 * FftBinIndexRow(n)[k], and the inverse reads that order back into natural order. Neither
 * direction scales, so a round trip gives n times the input (2n for the real transform).
 */
#include "dsp/complex_fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "allocation_guard.h"
#include "dsp/fft_tables.h"
#include "fft_reference.h"

namespace vardel {
namespace {

using fft_detail::FftKernelSet;
using test::ComplexD;

// A fixed seed, printed by the random tests, so that a failing input can be rebuilt.
constexpr unsigned kSeed = 20261212;
// This is 2^-24; Tolerance scales it, for example 2 * 10 * 2^-24 ≈ 1.19e-6 at n = 1024.
constexpr double kFloatEpsilon = 1.0 / (1 << 24);  // unit roundoff of single precision

// Suite-wide setup builds the tables once, before any TEST_F here calls a transform or reads a
// table.
class ComplexFftTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitFftTables(); }
};

// Powers of two from 2 up to and including kFftMaxSize; each test walks every size in this order.
std::vector<int> SupportedSizes() {
  std::vector<int> sizes;
  for (int n = 2; n <= kFftMaxSize; n *= 2) sizes.push_back(n);
  return sizes;
}

// The transforms take their sizes and give their bins as ints; the buffers here are indexed by size_t.
std::size_t At(int k) { return static_cast<std::size_t>(k); }

// Draws 2n values from the shared generator, so successive sizes get different data from one seed.
std::vector<FftComplex> RandomSignal(int n, std::mt19937& rng) {
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<FftComplex> x(At(n));
  for (auto& v : x) v = {dist(rng), dist(rng)};
  return x;
}

// Widens to double so the reference DFT and the error measure add no float rounding of their own.
std::vector<ComplexD> ToDouble(const std::vector<FftComplex>& x) {
  std::vector<ComplexD> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = {static_cast<double>(x[i].re), static_cast<double>(x[i].im)};
  return out;
}

// The kernel sets this processor can run: the baseline always, AVX2 when built and supported, so
// both variants are checked on a machine that would otherwise only ever use the wider one.
std::vector<std::pair<std::string, const FftKernelSet*>> RunnableKernelSets() {
  // The baseline set is listed unconditionally, so at least one set is always tested.
  std::vector<std::pair<std::string, const FftKernelSet*>> sets{{"baseline", &fft_detail::kFftKernelsBaseline}};
  // A compile-time flag says the AVX2 kernels exist, and the runtime checks require both AVX2 and
  // FMA before they are called.
  if (fft_detail::kFftHaveAvx2Kernels && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    sets.emplace_back("avx2", &fft_detail::kFftKernelsAvx2);
  }
  return sets;
}

// Calls the kernel directly, without ComplexFft's size checks, so the buffer length must be a
// supported power of two.
void RunKernel(const FftKernelSet& set, std::vector<FftComplex>& buffer, int inverse) {
  // The trailing-zero count of a power of two is its log2, for example 8 gives 3, which indexes
  // the per-size kernel tables.
  const int log2n = __builtin_ctz(static_cast<unsigned>(buffer.size()));
  (inverse ? set.inverse[log2n] : set.forward[log2n])(buffer.data());
}

// A stable FFT with accurate twiddles has a relative RMS error of a small multiple of
// log2(n) * unit roundoff; 2 * log2(n) leaves room for rounding of the input itself.
double Tolerance(int n) { return 2.0 * std::log2(n) * kFloatEpsilon; }

TEST_F(ComplexFftTest, MatchesReferenceDftInBothDirectionsForEverySize) {
  std::cout << "random seed " << kSeed << "\n";
  for (const auto& [name, set] : RunnableKernelSets()) {
    // Reseeded for each kernel set, so every set transforms the very same inputs.
    std::mt19937 rng(kSeed);
    for (int n : SupportedSizes()) {
      SCOPED_TRACE(name + " n=" + std::to_string(n));
      const std::vector<FftComplex> input = RandomSignal(n, rng);
      // A copy of the n entries of this size's row: entry k is the position that holds bin k.
      const std::vector<int32_t> row(FftBinIndexRow(n), FftBinIndexRow(n) + n);

      // Forward: bin k (negative exponent) at position row[k].
      std::vector<FftComplex> buffer = input;
      RunKernel(*set, buffer, 0);
      // The reference uses a negative exponent, matching the forward direction.
      const std::vector<ComplexD> expected = test::ReferenceDft(ToDouble(input), -1);
      std::vector<ComplexD> forward(At(n));
      for (std::size_t k = 0; k < forward.size(); ++k)
        forward[k] = {static_cast<double>(buffer[At(row[k])].re), static_cast<double>(buffer[At(row[k])].im)};
      EXPECT_LE(test::RelativeRmsError(forward, expected), Tolerance(n));

      // Inverse: the same random values read as bins in transform order give the positive-exponent
      // sum in natural order.
      std::vector<FftComplex> spectrum = input;
      // The input is also read as a spectrum in transform order: bin k is taken from position
      // row[k].
      std::vector<ComplexD> bins(At(n));
      for (std::size_t k = 0; k < bins.size(); ++k)
        bins[k] = {static_cast<double>(input[At(row[k])].re), static_cast<double>(input[At(row[k])].im)};
      RunKernel(*set, spectrum, 1);
      // The inverse result is already in natural order, so it is compared without any gathering.
      EXPECT_LE(test::RelativeRmsError(ToDouble(spectrum), test::ReferenceDft(bins, +1)), Tolerance(n));

      // Forward then inverse gives n times the input.
      RunKernel(*set, buffer, 1);
      std::vector<ComplexD> scaled = ToDouble(input);
      for (auto& v : scaled) v *= n;
      // Two transforms' rounding adds up, hence twice the single-transform tolerance.
      EXPECT_LE(test::RelativeRmsError(ToDouble(buffer), scaled), 2.0 * Tolerance(n));
    }
  }
}

// Every result here is exact, because an impulse multiplies each twiddle by zero and the sums of n
// equal values times a power of two round nowhere.
TEST_F(ComplexFftTest, ImpulseAndConstantGiveExactResults) {
  for (const auto& [name, set] : RunnableKernelSets()) {
    for (int n : SupportedSizes()) {
      SCOPED_TRACE(name + " n=" + std::to_string(n));
      std::vector<FftComplex> impulse(At(n), FftComplex{0.0f, 0.0f});
      impulse[0] = {1.0f, 0.0f};
      RunKernel(*set, impulse, 0);
      int mismatches = 0;
      // Counts mismatched positions rather than asserting each one, so a failure reports once per
      // size.
      for (const FftComplex& v : impulse) mismatches += (v.re != 1.0f || v.im != 0.0f);
      EXPECT_EQ(mismatches, 0) << "positions not exactly (1, 0)";

      const FftComplex c{0.75f, -1.25f};
      std::vector<FftComplex> constant(At(n), c);
      RunKernel(*set, constant, 0);
      // Bin 0 sits at position 0 (see BinOrderRows), so the constant's whole sum n * c lands
      // there.
      EXPECT_EQ(constant[0].re, c.re * static_cast<float>(n));
      EXPECT_EQ(constant[0].im, c.im * static_cast<float>(n));
      mismatches = 0;
      for (std::size_t p = 1; p < constant.size(); ++p)
        mismatches += (constant[p].re != 0.0f || constant[p].im != 0.0f);
      EXPECT_EQ(mismatches, 0) << "positions other than 0 not exactly zero";
    }
  }
}

TEST_F(ComplexFftTest, SmallestSizesFollowTheirFormulas) {
  std::vector<FftComplex> two{{1.0f, 2.0f}, {3.0f, -5.0f}};
  // Goes through ComplexFft's dispatch. Size 2 is one butterfly: (1+3, 2-5) = (4, -3) and (1-3,
  // 2+5) = (-2, 7).
  ComplexFft(two.data(), 2, 0);
  EXPECT_EQ(two[0].re, 4.0f); EXPECT_EQ(two[0].im, -3.0f);
  EXPECT_EQ(two[1].re, -2.0f); EXPECT_EQ(two[1].im, 7.0f);
  ComplexFft(two.data(), 2, 1);  // the same butterfly, so twice gives 2x the input
  EXPECT_EQ(two[0].re, 2.0f); EXPECT_EQ(two[0].im, 4.0f);
  EXPECT_EQ(two[1].re, 6.0f); EXPECT_EQ(two[1].im, -10.0f);

  // Positions: x0+x1+x2+x3, x0-x1+x2-x3, (x0-x2) + i(x1-x3), (x0-x2) - i(x1-x3).
  const FftComplex x0{1, 2}, x1{-3, 4}, x2{5, -6}, x3{7, 8};
  std::vector<FftComplex> four{x0, x1, x2, x3};
  // With these values the four positions are (10, 8), (2, -16), (0, -2) and (-8, 18).
  ComplexFft(four.data(), 4, 0);
  const FftComplex d02{x0.re - x2.re, x0.im - x2.im}, d13{x1.re - x3.re, x1.im - x3.im};
  // Position 1 holds bin 2 and positions 2 and 3 hold bins 3 and 1, as the size-4 row {0, 3, 1, 2}
  // says.
  const FftComplex expected[4] = {{x0.re + x1.re + x2.re + x3.re, x0.im + x1.im + x2.im + x3.im},
                                  {x0.re - x1.re + x2.re - x3.re, x0.im - x1.im + x2.im - x3.im},
                                  {d02.re - d13.im, d02.im + d13.re},
                                  {d02.re + d13.im, d02.im - d13.re}};
  for (std::size_t p = 0; p < 4; ++p) {
    EXPECT_EQ(four[p].re, expected[p].re) << "position " << p;
    EXPECT_EQ(four[p].im, expected[p].im) << "position " << p;
  }
  // The inverse reads that same transform order and returns natural order, scaled by n = 4.
  ComplexFft(four.data(), 4, 1);
  const FftComplex original[4] = {x0, x1, x2, x3};
  for (std::size_t p = 0; p < 4; ++p) {
    EXPECT_EQ(four[p].re, 4 * original[p].re);
    EXPECT_EQ(four[p].im, 4 * original[p].im);
  }
}

TEST_F(ComplexFftTest, BinOrderRows) {
  const std::vector<int> sri8{0, 4, 2, 6, 1, 5, 7, 3};
  const std::vector<int> sri16{0, 8, 4, 12, 2, 10, 14, 6, 1, 9, 5, 13, 15, 7, 3, 11};
  const std::vector<int> bins2{0, 1};
  const std::vector<int> bins4{0, 3, 1, 2};
  const std::vector<int> bins8{0, 6, 3, 5, 1, 7, 2, 4};
  const std::vector<int> bins16{0, 12, 6, 11, 3, 15, 5, 9, 1, 13, 7, 10, 2, 14, 4, 8};
  // SplitRadixIndex is checked on its own, apart from the bin rows that are built from it.
  for (unsigned p = 0; p < 8; ++p) EXPECT_EQ(SplitRadixIndex(p, 8), sri8[p]) << p;
  for (unsigned p = 0; p < 16; ++p) EXPECT_EQ(SplitRadixIndex(p, 16), sri16[p]) << p;
  for (const auto* row : {&bins2, &bins4, &bins8, &bins16}) {
    const int n = static_cast<int>(row->size());
    // The rows map bin k to its position, for example at size 8 bin 1 is at position 6.
    for (int k = 0; k < n; ++k) EXPECT_EQ(FftBinIndex(n, k), (*row)[At(k)]) << "n=" << n << " k=" << k;
  }
  const int bins8192[8] = {0, 6144, 3072, 5632, 1536, 7680, 2816, 4864};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(FftBinIndex(8192, k), bins8192[k]) << k;
  // The Nyquist bin 4096 of size 8192 sits at position 1.
  EXPECT_EQ(FftBinIndex(8192, 4096), 1);

  // Every row is a permutation with bin 0 at 0 and the Nyquist bin at 1, and the rows lie back to
  // back in one table.
  for (int n : SupportedSizes()) {
    // Rows of sizes 2, 4, 8 and onward start at offsets 0, 2, 6, 14, which is n - 2 because 2 + 4
    // + ... + n/2 = n - 2.
    EXPECT_EQ(FftBinIndexRow(n), fft_detail::gFftPermutationTable + (n - 2));
    EXPECT_EQ(FftBinIndex(n, 0), 0);
    EXPECT_EQ(FftBinIndex(n, n / 2), 1);
    std::vector<int> seen(At(n), 0);
    // Tallies how often each position is hit; a permutation hits all n exactly once.
    for (int k = 0; k < n; ++k) ++seen[At(FftBinIndex(n, k))];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), n) << "n=" << n;
  }
}

TEST_F(ComplexFftTest, TwiddleTablesHoldRoundedDoubleValues) {
  // Entry e of a size's table holds the angle 2π(e+1)/n. For n = 16, e = 0 is π/8, giving cos
  // 0.9238795 and sin 0.38268343.
  const FftComplex* t16 = fft_detail::gFftTwiddleStorage + fft_detail::FftTwiddleOffset(16);
  EXPECT_EQ(t16[0].re, 0.9238795f); EXPECT_EQ(t16[0].im, 0.38268343f);
  EXPECT_EQ(t16[1].re, kFftSqrtHalf); EXPECT_EQ(t16[1].im, kFftSqrtHalf);
  EXPECT_EQ(t16[2].re, 0.38268343f); EXPECT_EQ(t16[2].im, 0.9238795f);
  // The counts are fixed values, not one formula of n: 512 and 1024 both hold 127 entries.
  EXPECT_EQ(fft_detail::FftTwiddleCount(512), 127);
  EXPECT_EQ(fft_detail::FftTwiddleCount(1024), 127);
  EXPECT_EQ(fft_detail::FftTwiddleCount(32768), 4095);
  // Copied entries share the double angle of the half-size table exactly, so every entry is the
  // nearest float to the double-precision value.
  for (int n = 32; n <= kFftMaxSize; n *= 2) {
    const FftComplex* table = fft_detail::gFftTwiddleStorage + fft_detail::FftTwiddleOffset(n);
    int mismatches = 0;
    for (int e = 0; e < fft_detail::FftTwiddleCount(n); ++e) {
      // The angle is computed in double and rounded once to float, so any drift from copying
      // entries between sizes would show as a mismatch.
      const double angle = (e + 1) * (2.0 * std::numbers::pi / n);
      mismatches += table[e].re != static_cast<float>(std::cos(angle)) ||
                    table[e].im != static_cast<float>(std::sin(angle));
    }
    EXPECT_EQ(mismatches, 0) << "n=" << n;
  }
}

TEST_F(ComplexFftTest, UnsupportedSizesLeaveTheBufferUntouched) {
  // Zero, one, sizes that are not powers of two, 65536 and negative sizes must all return without
  // writing anything.
  for (int n : {0, 1, 3, 6, 12, 48, 100, 65536, -8, -1}) {
    for (int inverse : {0, 1}) {
      SCOPED_TRACE("n=" + std::to_string(n) + " inverse=" + std::to_string(inverse));
      std::vector<FftComplex> buffer(128);
      for (int i = 0; i < 128; ++i) buffer[At(i)] = {static_cast<float>(i), static_cast<float>(-i)};
      const std::vector<FftComplex> before = buffer;
      ComplexFft(buffer.data(), n, inverse);
      EXPECT_EQ(std::memcmp(buffer.data(), before.data(), sizeof(FftComplex) * 128), 0);
      // The same 128 complex values are read as 256 floats; any write within that span would break
      // the comparison.
      RealFft(reinterpret_cast<float*>(buffer.data()), n, inverse);
      EXPECT_EQ(std::memcmp(buffer.data(), before.data(), sizeof(FftComplex) * 128), 0);
    }
  }
}

TEST_F(ComplexFftTest, TransformsAllocateNothing) {
  std::vector<FftComplex> buffer(8192, FftComplex{0.5f, -0.25f});
  std::vector<float> real(8192, 0.5f);
  std::vector<FftComplex> other(8192, FftComplex{1.0f, 1.0f});
  // The guard counts heap allocations until it goes out of scope, and the test expects none.
  test::AllocationGuard guard;
  // A second InitFftTables, after the suite setup, must not allocate either.
  InitFftTables();
  ComplexFft(buffer.data(), 8192, 0);
  ComplexFft(buffer.data(), 8192, 1);
  RealFft(real.data(), 8192, 0);
  RealFft(real.data(), 8192, 1);
  // Uses other as both factors, adding other squared into buffer.
  FftComplexMultiplyAdd(buffer.data(), other.data(), other.data(), 8192);
  EXPECT_EQ(guard.Count(), 0u);
}

// --- Products -----------------------------------------------------------------------------------

TEST(FftComplexProductsTest, MultiplyProductAndMultiplyAdd) {
  const std::vector<FftComplex> a{{1, 2}, {3, -4}, {0.5f, 0.25f}, {-2, 0}};
  const std::vector<FftComplex> b{{5, 6}, {-1, 2}, {4, -8}, {0, 3}};
  const std::vector<FftComplex> init{{10, 20}, {30, 40}, {50, 60}, {70, 80}};
  // (ar*br - ai*bi, ar*bi + ai*br)
  const std::vector<FftComplex> ab{{-7, 16}, {5, 10}, {4, -3}, {0, -6}};

  struct Case {
    int count;
    int changed;  // leading values that change; the rest stay
  };
  // Counts of zero, -2, 1 and 3 must leave all four values as they were, while 2 and 4 change
  // exactly that many leading values.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{-2, 0}, Case{3, 0}, Case{2, 2}, Case{4, 4}}) {
    SCOPED_TRACE("count=" + std::to_string(c.count));
    std::vector<FftComplex> mul = a, product = init, madd = init;
    FftComplexMultiply(mul.data(), b.data(), c.count);
    FftComplexProduct(product.data(), a.data(), b.data(), c.count);
    FftComplexMultiplyAdd(madd.data(), a.data(), b.data(), c.count);
    for (std::size_t e = 0; e < 4; ++e) {
      const bool changes = e < At(c.changed);
      // The test expects multiply to replace a in place, product to overwrite init, and
      // multiply-add to add the product onto init.
      const FftComplex m = changes ? ab[e] : a[e];
      const FftComplex p = changes ? ab[e] : init[e];
      const FftComplex s = changes ? FftComplex{init[e].re + ab[e].re, init[e].im + ab[e].im} : init[e];
      EXPECT_EQ(mul[e].re, m.re); EXPECT_EQ(mul[e].im, m.im);
      EXPECT_EQ(product[e].re, p.re); EXPECT_EQ(product[e].im, p.im);
      EXPECT_EQ(madd[e].re, s.re); EXPECT_EQ(madd[e].im, s.im);
    }
  }
}

// --- Real input ---------------------------------------------------------------------------------

TEST_F(ComplexFftTest, RealFftMatchesReferenceAndRoundTrips) {
  std::cout << "random seed " << kSeed << "\n";
  std::mt19937 rng(kSeed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (int n : SupportedSizes()) {
    SCOPED_TRACE("n=" + std::to_string(n));
    const int half = n / 2;
    std::vector<float> x(At(n));
    for (float& v : x) v = dist(rng);
    // Real samples as complex values with zero imaginary parts, so the reference sees the same
    // signal.
    std::vector<ComplexD> xd(x.begin(), x.end());
    const std::vector<ComplexD> spectrum = test::ReferenceDft(xd, -1);

    std::vector<float> buffer = x;
    RealFft(buffer.data(), n, 0);
    const auto* packed = reinterpret_cast<const FftComplex*>(buffer.data());
    // Unpack to bins 0..n/2 (halved) and compare with the reference.
    std::vector<ComplexD> got(At(half + 1)), want(At(half + 1));
    // Position 0 packs bin 0 into its real part and the Nyquist bin into its imaginary part, each
    // doubled like every bin.
    got[0] = static_cast<double>(packed[0].re) / 2.0;
    got[At(half)] = static_cast<double>(packed[0].im) / 2.0;
    for (int k = 1; k < half; ++k) {
      // Bins 1 to n/2 - 1 lie in the half-size complex order.
      const FftComplex v = packed[FftBinIndex(half, k)];
      got[At(k)] = ComplexD(static_cast<double>(v.re), static_cast<double>(v.im)) / 2.0;
    }
    // A real signal's spectrum is conjugate-symmetric, so bins 0 to n/2 are all there is to
    // compare.
    for (std::size_t k = 0; k < want.size(); ++k) want[k] = spectrum[k];
    EXPECT_LE(test::RelativeRmsError(got, want), Tolerance(n));

    RealFft(buffer.data(), n, 1);
    double err = 0.0, ref = 0.0;
    for (int j = 0; j < n; ++j) {
      // The inverse of the doubled spectrum returns 2n times each sample.
      err += std::pow(static_cast<double>(buffer[At(j)]) - 2.0 * n * static_cast<double>(x[At(j)]), 2);
      ref += std::pow(2.0 * n * static_cast<double>(x[At(j)]), 2);
    }
    EXPECT_LE(std::sqrt(err / ref), 2.0 * Tolerance(n)) << "forward then inverse is not 2n times the input";
  }
}

// The vectorised split step of every runnable kernel set against the pair formulas in double
// precision, on arbitrary values (the step is the same arithmetic whatever the values mean).
TEST_F(ComplexFftTest, RealSplitOfEveryKernelSetFollowsThePairFormulas) {
  // A single generator across all sets and sizes, so each set meets different values; the check
  // still holds because it compares against the same data.
  std::mt19937 rng(kSeed);
  for (const auto& [name, set] : RunnableKernelSets()) {
    for (int n : {1024, 2048, 8192, 32768}) {
      for (int sign : {1, -1}) {
        SCOPED_TRACE(name + " n=" + std::to_string(n) + " sign=" + std::to_string(sign));
        const int half = n / 2;
        const std::vector<FftComplex> z = RandomSignal(half, rng);
        // The split step runs in place on n/2 complex values for a transform of n real samples.
        std::vector<FftComplex> got = z;
        (sign > 0 ? set->realSplitForward : set->realSplitInverse)(got.data(), static_cast<unsigned>(n));
        std::vector<ComplexD> want = ToDouble(z);
        const std::int32_t* row = FftBinIndexRow(half);
        // Pairs bin k with bin half - k through the half-size row, using the twiddle e^(i2πk/n)
        // and the sign for the direction.
        for (int k = 1; k < n / 4; ++k) {
          const ComplexD a = want[At(row[k])], b = want[At(row[half - k])];
          const ComplexD w = std::polar(1.0, 2.0 * 3.14159265358979323846 * k / n);
          const ComplexD e = a + std::conj(b), d = a - std::conj(b);
          const ComplexD h = w.imag() * d + double(sign) * w.real() * ComplexD(0.0, 1.0) * d;
          want[At(row[k])] = e - h;
          want[At(row[half - k])] = std::conj(e + h);
        }
        // Bin n/4 pairs with itself: the formulas reduce it to twice its conjugate.
        want[At(row[n / 4])] = 2.0 * std::conj(want[At(row[n / 4])]);
        // Each output is only a few operations from its inputs, so the tolerance does not grow
        // with log2(n).
        EXPECT_LE(test::RelativeRmsError(ToDouble(got), want), 4.0 * kFloatEpsilon);
        EXPECT_EQ(got[0].re, z[0].re);  // position 0 is the caller's
      }
    }
  }
}

TEST_F(ComplexFftTest, RealFftOfTwoSamples) {
  float x[2] = {3.0f, -1.5f};
  RealFft(x, 2, 0);
  // The pair packs 2 * bin 0 = 2 * 1.5 and 2 * Nyquist = 2 * 4.5; the inverse then gives 4 times
  // the samples, so 12 and -6.
  EXPECT_EQ(x[0], 3.0f);   // 2 * (3 - 1.5)
  EXPECT_EQ(x[1], 9.0f);   // 2 * (3 + 1.5)
  RealFft(x, 2, 1);
  EXPECT_EQ(x[0], 12.0f);  // 2n times the input
  EXPECT_EQ(x[1], -6.0f);
}

}  // namespace
}  // namespace vardel
