#pragma once
// Direct form II signal state of one second-order section.

#include "platform/filters/biquad.h"

namespace Dsp {

class DirectFormII {
public:
  void reset() noexcept { m_v1 = m_v2 = 0; }

  // The two delayed values, for a caller that runs the recursion itself and hands the state back.
  double getV1() const noexcept { return m_v1; }
  double getV2() const noexcept { return m_v2; }
  void setState(double v1, double v2) noexcept {
    m_v1 = v1;
    m_v2 = v2;
  }

  double process1(double in, const Biquad& s) noexcept {
    const double w = in - s.getA1() * m_v1 - s.getA2() * m_v2;
    const double out = s.getB0() * w + s.getB1() * m_v1 + s.getB2() * m_v2;
    m_v2 = m_v1;
    m_v1 = w;
    return out;
  }

  // Filters n samples in place with fixed coefficients; the state lives in registers meanwhile.
  void process(double* samples, int n, const Biquad& s) noexcept {
    const double a1 = s.getA1(), a2 = s.getA2(), b0 = s.getB0(), b1 = s.getB1(), b2 = s.getB2();
    double v1 = m_v1, v2 = m_v2;
    for (int i = 0; i < n; ++i) {
      const double w = samples[i] - a1 * v1 - a2 * v2;
      samples[i] = b0 * w + b1 * v1 + b2 * v2;
      v2 = v1;
      v1 = w;
    }
    m_v1 = v1;
    m_v2 = v2;
  }

private:
  double m_v1 = 0, m_v2 = 0;
};

}  // namespace Dsp
