#pragma once
// One second-order section's coefficients.

#include <complex>

namespace Dsp {

class Biquad {
public:
  // Unnormalised coefficients of (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2). a0 is kept
  // as handed over; the other five are stored divided by it, so the recursion runs with a
  // leading denominator coefficient of 1.
  void setCoefficients(double a0, double a1, double a2, double b0, double b1, double b2) noexcept {
    m_a0 = a0;
    m_a1 = a1 / a0;
    m_a2 = a2 / a0;
    m_b0 = b0 / a0;
    m_b1 = b1 / a0;
    m_b2 = b2 / a0;
  }

  // Multiplies the numerator, for gain normalisation of a cascade.
  void scaleNumerator(double factor) noexcept {
    m_b0 *= factor;
    m_b1 *= factor;
    m_b2 *= factor;
  }

  double getA0() const noexcept { return m_a0; }
  double getA1() const noexcept { return m_a1; }
  double getA2() const noexcept { return m_a2; }
  double getB0() const noexcept { return m_b0; }
  double getB1() const noexcept { return m_b1; }
  double getB2() const noexcept { return m_b2; }

  // Complex response at a frequency given as a fraction of the sample rate.
  std::complex<double> response(double normalizedFrequency) const noexcept;

private:
  double m_a0 = 1, m_a1 = 0, m_a2 = 0;
  double m_b0 = 1, m_b1 = 0, m_b2 = 0;
};

}  // namespace Dsp
