/*
 * Evaluates a section's transfer function on the unit circle.
 */
#include "platform/filters/biquad.h"

#include <numbers>

namespace Dsp {

std::complex<double> Biquad::response(double normalizedFrequency) const noexcept {
  const double w = 2 * std::numbers::pi * normalizedFrequency;
  const std::complex<double> z1 = std::polar(1.0, -w);  // z^-1 on the unit circle
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> numerator = m_b0 + m_b1 * z1 + m_b2 * z2;
  // Coefficients are stored divided by a0, hence the leading 1; at 0.5, z^-1 is -1.
  const std::complex<double> denominator = 1.0 + m_a1 * z1 + m_a2 * z2;
  return numerator / denominator;
}

}  // namespace Dsp
