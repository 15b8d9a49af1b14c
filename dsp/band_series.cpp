#include "dsp/band_series.h"

#include <algorithm>
#include <array>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define VARDEL_SERIES_SSE2 1
#endif

namespace vardel {
namespace {

// The left and right values of one section, side by side. SSE2 is part of every x86-64
// processor; elsewhere two plain doubles keep the same arithmetic.
#ifdef VARDEL_SERIES_SSE2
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

// Sections a wavefront holds in registers: eight chains cover the latency of one.
constexpr int kWavefront = 4;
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

// Runs G sections in series over the block. At step t section k filters sample t - k; what it
// produces is section k + 1's input at step t + 1, so it waits in a register meanwhile.
template <int G>
void RunWavefront(const eqBand::StereoSection* sections, double* left, double* right, std::int32_t n) noexcept {
  std::array<Lane, G> lanes = [&]<std::size_t... k>(std::index_sequence<k...>) {
    return std::array<Lane, G>{Lane(sections[k])...};
  }(std::make_index_sequence<G>{});
  Pair carry[G > 1 ? G - 1 : 1] = {};  // what section k made last step, for section k + 1

  // Sections from the last to the first, so each reads its predecessor's previous output.
  auto step = [&](std::int32_t t, auto inRange) noexcept {
#pragma GCC unroll 8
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
  for (; t < n; ++t) step(t, always);
  for (; t < n + G - 1; ++t) step(t, checked);

  for (int k = 0; k < G; ++k) lanes[static_cast<std::size_t>(k)].StoreState(sections[k]);
}

void RunSections(const eqBand::StereoSection* sections, int count, double* left, double* right, std::int32_t n) noexcept {
  int s = 0;
  for (; s + kWavefront <= count; s += kWavefront) RunWavefront<kWavefront>(sections + s, left, right, n);
  switch (count - s) {
    case 3: RunWavefront<3>(sections + s, left, right, n); break;
    case 2: RunWavefront<2>(sections + s, left, right, n); break;
    case 1: RunWavefront<1>(sections + s, left, right, n); break;
    default: break;
  }
}

}  // namespace

void FilterBandSeries(eqBand* const* bands, std::size_t count, double* const* channels, std::int32_t frames) noexcept {
  std::array<eqBand::StereoSection, kPendingCapacity> pending;
  int pendingCount = 0;
  auto flush = [&]() noexcept {
    if (pendingCount > 0 && frames > 0) RunSections(pending.data(), pendingCount, channels[0], channels[1], frames);
    pendingCount = 0;
  };
  for (std::size_t b = 0; b < count; ++b) {
    eqBand& band = *bands[b];
    int got = band.SteadyStereoSections(pending.data() + pendingCount, kPendingCapacity - pendingCount);
    if (got < 0 && pendingCount > 0) {
      // Either the band needs its own path or the pending run is full: both start a new run.
      flush();
      got = band.SteadyStereoSections(pending.data(), kPendingCapacity);
    }
    if (got >= 0) {
      pendingCount += got;
    } else {
      band.FilterBlock(channels, frames);
    }
  }
  flush();
}

}  // namespace vardel
