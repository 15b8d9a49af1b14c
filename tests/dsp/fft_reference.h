#pragma once
// Double-precision reference transforms for checking the single-precision FFT.

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace vardel::test {

using ComplexD = std::complex<double>;

// X[k] = sum_j x[j] * exp(sign * 2*pi*i * j*k / n), by the definition for small n and by a
// recursive radix-2 split (still double precision, error ~1e-15 relative) for large n.
inline std::vector<ComplexD> ReferenceDft(const std::vector<ComplexD>& x, int sign) {
  const std::size_t n = x.size();
  std::vector<ComplexD> out(n);
  if (n <= 64) {
    for (std::size_t k = 0; k < n; ++k) {
      ComplexD sum = 0.0;
      for (std::size_t j = 0; j < n; ++j) {
        const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>((j * k) % n) / static_cast<double>(n);
        sum += x[j] * ComplexD(std::cos(angle), std::sin(angle));
      }
      out[k] = sum;
    }
    return out;
  }
  std::vector<ComplexD> even(n / 2), odd(n / 2);
  for (std::size_t j = 0; j < n / 2; ++j) {
    even[j] = x[2 * j];
    odd[j] = x[2 * j + 1];
  }
  const std::vector<ComplexD> e = ReferenceDft(even, sign), o = ReferenceDft(odd, sign);
  for (std::size_t k = 0; k < n / 2; ++k) {
    const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    const ComplexD t = ComplexD(std::cos(angle), std::sin(angle)) * o[k];
    out[k] = e[k] + t;
    out[k + n / 2] = e[k] - t;
  }
  return out;
}

// sqrt(sum |a - b|^2) / sqrt(sum |b|^2): the error measure that FFT error bounds are stated in.
inline double RelativeRmsError(const std::vector<ComplexD>& a, const std::vector<ComplexD>& b) {
  double err = 0.0, ref = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    err += std::norm(a[i] - b[i]);
    ref += std::norm(b[i]);
  }
  return std::sqrt(err / ref);
}

}  // namespace vardel::test
