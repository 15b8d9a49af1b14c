// Transform of real input through a complex FFT of half the size, declared in dsp/complex_fft.h.
//
// The n samples are read as n/2 complex values z[j] = (x[2j], x[2j+1]); the half-size transform Z
// is then split into the spectra of the even and odd samples and recombined with w_n^k.
#include "dsp/complex_fft.h"
#include "dsp/fft_tables.h"

namespace vardel {
namespace {

// Combines the pair of bins k and n/2-k. kSign is +1 forward, -1 inverse. From 1024 points up
// the vectorised split of the kernel set in use does the same.
template <int kSign>
void CombinePairs(FftComplex* z, int n) {
  if (n >= 1024) {
    const fft_detail::FftKernelSet& kernels = fft_detail::ActiveFftKernels();
    (kSign > 0 ? kernels.realSplitForward : kernels.realSplitInverse)(z, static_cast<unsigned>(n));
    return;
  }
  const int half = n / 2;
  const std::int32_t* row = FftBinIndexRow(half);
  for (int k = 1; k < n / 4; ++k) {
    FftComplex& a = z[row[k]];
    FftComplex& b = z[row[half - k]];
    const FftComplex w = fft_detail::RealFftTwiddle(n, k);
    const float c = w.re, s = w.im;
    const FftComplex e{a.re + b.re, a.im - b.im};  // A + conj(B)
    const FftComplex d{a.re - b.re, a.im + b.im};  // A - conj(B)
    const FftComplex h{s * d.re - kSign * c * d.im, s * d.im + kSign * c * d.re};
    a = {e.re - h.re, e.im - h.im};
    b = {e.re + h.re, -(e.im + h.im)};
  }
  FftComplex& quarter = z[row[n / 4]];
  quarter = {2.0f * quarter.re, -2.0f * quarter.im};
}

}  // namespace

void RealFft(float* buffer, int n, int inverse) noexcept {
  if (n < 2 || n > kFftMaxSize || (n & (n - 1)) != 0) return;
  if (n == 2) {
    const float x0 = buffer[0], x1 = buffer[1];
    const float scale = inverse == 0 ? 2.0f : 1.0f;
    buffer[0] = scale * (x0 + x1);
    buffer[1] = scale * (x0 - x1);
    return;
  }
  // FftComplex is exactly two floats, so the samples read in place as interleaved complex values.
  FftComplex* z = reinterpret_cast<FftComplex*>(buffer);
  const int half = n / 2;
  if (inverse == 0) {
    ComplexFft(z, half, 0);
    const FftComplex z0 = z[0];
    z[0] = {2.0f * (z0.re + z0.im), 2.0f * (z0.re - z0.im)};
    CombinePairs<1>(z, n);
  } else {
    const FftComplex p = z[0];
    z[0] = {p.re + p.im, p.re - p.im};
    CombinePairs<-1>(z, n);
    ComplexFft(z, half, 1);
  }
}

}  // namespace vardel
