// Element-wise complex products on spectra, declared with the FFT in dsp/complex_fft.h.
#include "dsp/complex_fft.h"

namespace vardel {
namespace {

inline FftComplex Mul(FftComplex a, FftComplex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// Counts below 2 and odd counts leave the destination alone, as callers of the original routine
// (which worked on pairs of values) expect.
inline bool IsValidCount(int count) { return count >= 2 && count % 2 == 0; }

}  // namespace

void FftComplexMultiply(FftComplex* dest, const FftComplex* src, int count) noexcept {
  if (!IsValidCount(count)) return;
  for (int e = 0; e < count; ++e) dest[e] = Mul(dest[e], src[e]);
}

void FftComplexProduct(FftComplex* dest, const FftComplex* a, const FftComplex* b, int count) noexcept {
  if (!IsValidCount(count)) return;
  for (int e = 0; e < count; ++e) dest[e] = Mul(a[e], b[e]);
}

void FftComplexMultiplyAdd(FftComplex* dest, const FftComplex* a, const FftComplex* b, int count) noexcept {
  if (!IsValidCount(count)) return;
  for (int e = 0; e < count; ++e) {
    const FftComplex p = Mul(a[e], b[e]);
    dest[e] = {dest[e].re + p.re, dest[e].im + p.im};
  }
}

}  // namespace vardel
