#include "dsp/band_series.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/filters/biquad.h"
#include "platform/filters/direct_form_ii.h"

#include "dsp/cpu_dispatch.h"

#if VARDEL_SSE2
#include <emmintrin.h>
// AVX doubles the lanes where the processor has it (dsp/cpu_dispatch.h).
#if VARDEL_CPU_DISPATCH && !defined(__AVX__)
#define VARDEL_SERIES_AVX 1
#endif
#endif

namespace vardel {
namespace {

// The left and right values of one section, side by side. SSE2 is part of every x86-64
// processor; elsewhere two plain doubles keep the same arithmetic.
#if VARDEL_SSE2
using Pair = __m128d;
inline Pair MakePair(double left, double right) noexcept { return _mm_set_pd(right, left); }
inline Pair Mul(Pair a, Pair b) noexcept { return _mm_mul_pd(a, b); }
inline Pair Add(Pair a, Pair b) noexcept { return _mm_add_pd(a, b); }
inline Pair Sub(Pair a, Pair b) noexcept { return _mm_sub_pd(a, b); }
inline Pair Load(const double* left, const double* right) noexcept {
  return _mm_loadh_pd(_mm_load_sd(left), right);
}
inline void Store(Pair v, double* left, double* right) noexcept {
  _mm_storel_pd(left, v);
  _mm_storeh_pd(right, v);
}
inline double Left(Pair v) noexcept { return _mm_cvtsd_f64(v); }
inline double Right(Pair v) noexcept { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
#else
struct Pair {
  double l, r;
};
inline Pair MakePair(double left, double right) noexcept { return {left, right}; }
inline Pair Mul(Pair a, Pair b) noexcept { return {a.l * b.l, a.r * b.r}; }
inline Pair Add(Pair a, Pair b) noexcept { return {a.l + b.l, a.r + b.r}; }
inline Pair Sub(Pair a, Pair b) noexcept { return {a.l - b.l, a.r - b.r}; }
inline Pair Load(const double* left, const double* right) noexcept { return {*left, *right}; }
inline void Store(Pair v, double* left, double* right) noexcept {
  *left = v.l;
  *right = v.r;
}
inline double Left(Pair v) noexcept { return v.l; }
inline double Right(Pair v) noexcept { return v.r; }
#endif

// Sections in one wavefront: enough independent recursions to keep every arithmetic unit busy.
constexpr int kWavefront = 8;
// Sections gathered before they must run: 50 bells plus room for deeper designs.
constexpr int kPendingCapacity = 64;

// One stereo section in registers. The arithmetic is DirectFormII::process's, term by term.
struct Lane {
  Pair a1, a2, b0, b1, b2, v1, v2;

  explicit Lane(const eqBand::StereoSection& s) noexcept
      : a1(MakePair(s.coefficients[0]->getA1(), s.coefficients[1]->getA1())),
        a2(MakePair(s.coefficients[0]->getA2(), s.coefficients[1]->getA2())),
        b0(MakePair(s.coefficients[0]->getB0(), s.coefficients[1]->getB0())),
        b1(MakePair(s.coefficients[0]->getB1(), s.coefficients[1]->getB1())),
        b2(MakePair(s.coefficients[0]->getB2(), s.coefficients[1]->getB2())),
        v1(MakePair(s.states[0]->getV1(), s.states[1]->getV1())),
        v2(MakePair(s.states[0]->getV2(), s.states[1]->getV2())) {}

  Pair Step(Pair x) noexcept {
    const Pair w = Sub(Sub(x, Mul(a1, v1)), Mul(a2, v2));
    const Pair y = Add(Add(Mul(b0, w), Mul(b1, v1)), Mul(b2, v2));
    v2 = v1;
    v1 = w;
    return y;
  }

  void StoreState(const eqBand::StereoSection& s) const noexcept {
    s.states[0]->setState(Left(v1), Left(v2));
    s.states[1]->setState(Right(v1), Right(v2));
  }
};

#ifdef VARDEL_SERIES_AVX
#define VARDEL_SERIES_AVX_CODE VARDEL_TARGET_AVX

VARDEL_SERIES_AVX_CODE inline __m256d Join(__m128d low, __m128d high) noexcept {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}

// The middle of a wavefront of 2P sections (every section has a sample at every step), with two
// consecutive sections side by side in one register: left and right of section 2p in the low
// half, of section 2p + 1 in the high half. Section 2p + 1 takes what the low half made one step
// earlier, section 2p what the pair before made in its high half. Picks up and hands back the
// registers of the two-lane loop: its states and the outputs waiting for the next section.
template <int P>
VARDEL_SERIES_AVX_CODE void RunPairsAvx(Lane* lanes, Pair* carry, double* left, double* right, std::int32_t first, std::int32_t end) noexcept {
  constexpr int G = 2 * P;
  constexpr std::size_t kPairs = P;
  __m256d a1[kPairs], a2[kPairs], b0[kPairs], b1[kPairs], b2[kPairs], v1[kPairs], v2[kPairs], y[kPairs];
  for (int p = 0; p < P; ++p) {
    const std::size_t pairStart = 2 * static_cast<std::size_t>(p);
    const Lane& lo = lanes[pairStart];
    const Lane& hi = lanes[pairStart + 1];
    a1[p] = Join(lo.a1, hi.a1);
    a2[p] = Join(lo.a2, hi.a2);
    b0[p] = Join(lo.b0, hi.b0);
    b1[p] = Join(lo.b1, hi.b1);
    b2[p] = Join(lo.b2, hi.b2);
    v1[p] = Join(lo.v1, hi.v1);
    v2[p] = Join(lo.v2, hi.v2);
    y[p] = Join(carry[pairStart], 2 * p + 1 < G - 1 ? carry[pairStart + 1] : _mm_setzero_pd());
  }
  for (std::int32_t t = first; t < end; ++t) {
    // From the last pair to the first, so each reads the outputs of the step before.
    VARDEL_UNROLL(8)
    for (int p = P - 1; p >= 0; --p) {
      const __m256d x = p == 0 ? Join(Load(left + t, right + t), _mm256_castpd256_pd128(y[0]))
                               : _mm256_permute2f128_pd(y[p - 1], y[p], 0x21);
      const __m256d w = _mm256_sub_pd(_mm256_sub_pd(x, _mm256_mul_pd(a1[p], v1[p])), _mm256_mul_pd(a2[p], v2[p]));
      y[p] = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(b0[p], w), _mm256_mul_pd(b1[p], v1[p])),
                           _mm256_mul_pd(b2[p], v2[p]));
      v2[p] = v1[p];
      v1[p] = w;
    }
    const std::int32_t out = t - (G - 1);
    Store(_mm256_extractf128_pd(y[P - 1], 1), left + out, right + out);
  }
  for (int p = 0; p < P; ++p) {
    const std::size_t pairStart = 2 * static_cast<std::size_t>(p);
    lanes[pairStart].v1 = _mm256_castpd256_pd128(v1[p]);
    lanes[pairStart + 1].v1 = _mm256_extractf128_pd(v1[p], 1);
    lanes[pairStart].v2 = _mm256_castpd256_pd128(v2[p]);
    lanes[pairStart + 1].v2 = _mm256_extractf128_pd(v2[p], 1);
    carry[pairStart] = _mm256_castpd256_pd128(y[p]);
    if (2 * p + 1 < G - 1) carry[pairStart + 1] = _mm256_extractf128_pd(y[p], 1);
  }
}
#endif

// Runs G sections in series over the block. At step t section k filters sample t - k; what it
// produces is section k + 1's input at step t + 1, so it waits in a register meanwhile.
template <int G>
void RunWavefront(const eqBand::StereoSection* sections, double* left, double* right, std::int32_t n, bool wide) noexcept {
  constexpr std::size_t kSections = G;
  std::array<Lane, kSections> lanes = [&]<std::size_t... k>(std::index_sequence<k...>) {
    return std::array<Lane, kSections>{Lane(sections[k])...};
  }
  (std::make_index_sequence<kSections>{});
  Pair carry[kSections > 1 ? kSections - 1 : 1] = {};  // what section k made last step, for section k + 1

  // Sections from the last to the first, so each reads its predecessor's previous output.
  auto step = [&](std::int32_t t, auto inRange) noexcept {
    VARDEL_UNROLL(8)
    for (int k = G - 1; k >= 0; --k) {
      const std::int32_t i = t - k;
      if (!inRange(i)) continue;
      const Pair x = k == 0 ? Load(left + i, right + i) : carry[k - 1];
      const Pair y = lanes[static_cast<std::size_t>(k)].Step(x);
      if (k == G - 1) Store(y, left + i, right + i);
      else carry[k] = y;
    }
  };
  auto checked = [n](std::int32_t i) noexcept { return i >= 0 && i < n; };
  auto always = [](std::int32_t) noexcept { return true; };

  const std::int32_t full = G - 1;  // the first step at which every section has a sample
  std::int32_t t = 0;
  for (; t < std::min(full, n + G - 1); ++t) step(t, checked);
#ifdef VARDEL_SERIES_AVX
  if constexpr (G % 2 == 0) {
    if (wide && t < n) {
      RunPairsAvx<G / 2>(lanes.data(), carry, left, right, t, n);
      t = n;
    }
  }
#else
  (void)wide;
#endif
  for (; t < n; ++t) step(t, always);
  for (; t < n + G - 1; ++t) step(t, checked);

  for (int k = 0; k < G; ++k) lanes[static_cast<std::size_t>(k)].StoreState(sections[k]);
}

void RunSections(const eqBand::StereoSection* sections, int count, double* left, double* right, std::int32_t n, bool wide) noexcept {
  int s = 0;
  for (; s + kWavefront <= count; s += kWavefront) RunWavefront<kWavefront>(sections + s, left, right, n, wide);
  // The rest in runs of four, two and one.
  if (count - s >= 4) {
    RunWavefront<4>(sections + s, left, right, n, wide);
    s += 4;
  }
  if (count - s >= 2) {
    RunWavefront<2>(sections + s, left, right, n, wide);
    s += 2;
  }
  if (count - s == 1) RunWavefront<1>(sections + s, left, right, n, wide);
}

// One channel: the second lane of every section runs a silent stand-in (its own state, silence
// in and out) so the same kernels serve; the block goes through in slices of the stand-in.
void RunMono(eqBand::StereoSection* sections, int count, double* samples, std::int32_t n, bool wide) noexcept {
  std::array<Dsp::DirectFormII, kPendingCapacity> standIns{};
  for (int s = 0; s < count; ++s) sections[s].states[1] = &standIns[static_cast<std::size_t>(s)];
  constexpr std::int32_t kSlice = 256;
  std::array<double, kSlice> silence{};
  for (std::int32_t offset = 0; offset < n; offset += kSlice) {
    RunSections(sections, count, samples + offset, silence.data(), std::min(kSlice, n - offset), wide);
  }
}

}  // namespace

namespace series_detail {

bool HaveWideLanes() noexcept {
#ifdef VARDEL_SERIES_AVX
  return CpuHasAvx();
#else
  return false;
#endif
}

void FilterBandSeries(eqBand* const* bands, std::size_t count, double* const* channels, std::int32_t frames,
                      Lanes lanes) noexcept {
  const bool wide = lanes == Lanes::kWidest && HaveWideLanes();
  std::array<eqBand::StereoSection, kPendingCapacity> pending;
  int pendingCount = 0;
  int runChannels = 2;
  auto flush = [&]() noexcept {
    if (pendingCount > 0 && frames > 0) {
      if (runChannels == 2) RunSections(pending.data(), pendingCount, channels[0], channels[1], frames, wide);
      else RunMono(pending.data(), pendingCount, channels[0], frames, wide);
    }
    pendingCount = 0;
  };
  for (std::size_t b = 0; b < count; ++b) {
    eqBand& band = *bands[b];
    // A run holds bands of one channel count.
    const int bandChannels = band.GetBandChannelCount() >= 2 ? 2 : 1;
    if (bandChannels != runChannels) {
      flush();
      runChannels = bandChannels;
    }
    int got = band.SteadySections(pending.data() + pendingCount, kPendingCapacity - pendingCount);
    if (got < 0 && pendingCount > 0) {
      // Either the band needs its own path or the pending run is full: both start a new run.
      flush();
      got = band.SteadySections(pending.data(), kPendingCapacity);
    }
    if (got >= 0) {
      pendingCount += got;
    } else {
      band.FilterBlock(channels, frames);
    }
  }
  flush();
}

}  // namespace series_detail

void FilterBandSeries(eqBand* const* bands, std::size_t count, double* const* channels, std::int32_t frames) noexcept {
  series_detail::FilterBandSeries(bands, count, channels, frames, series_detail::Lanes::kWidest);
}

}  // namespace vardel
