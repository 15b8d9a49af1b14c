#include "platform/framework/param_shape.h"

#include <cmath>

namespace vardel {

// The ends of the range map to exactly 0 and 1 and back: rounding in the formulas would otherwise
// miss them by an ulp, and hosts store and show what they get (19999.999999999982 Hz).
double ShapeLinear::ToNormalized(double plain, double min, double max) const noexcept {
  if (plain >= max) return 1.0;
  return (plain - min) / (max - min);
}

double ShapeLinear::FromNormalized(double normalized, double min, double max) const noexcept {
  if (normalized >= 1.0) return max;
  return min + normalized * (max - min);
}

namespace {
double ExpStart(double min) noexcept { return min > 0.0 ? min : 1e-8; }
}  // namespace

double ShapeExp::ToNormalized(double plain, double min, double max) const noexcept {
  const double m = ExpStart(min);
  if (plain >= max) return 1.0;
  if (plain <= m) return 0.0;
  return (std::log(plain) - std::log(m)) / std::log(max / m);
}

double ShapeExp::FromNormalized(double normalized, double min, double max) const noexcept {
  const double m = ExpStart(min);
  if (normalized <= 0.0) return m;
  if (normalized >= 1.0) return max;
  return std::exp(normalized * std::log(max / m) + std::log(m));
}

double ShapePowCurve::ToNormalized(double plain, double min, double max) const noexcept {
  if (plain >= max) return 1.0;
  const double linear = (plain - min) / (max - min);
  return linear > 0.0 ? std::pow(linear, 1.0 / power_) : 0.0;
}

double ShapePowCurve::FromNormalized(double normalized, double min, double max) const noexcept {
  if (normalized >= 1.0) return max;
  return min + std::pow(normalized, power_) * (max - min);
}

std::int32_t ShapePowCurve::DisplayType() const noexcept {
  if (power_ > 2.5) return 6;
  if (power_ > 1.5) return 4;
  if (power_ >= 0.6666666666666666) return 0;
  if (power_ >= 0.4) return 3;
  return 5;
}

}  // namespace vardel
