#pragma once
// How a parameter's plain value maps to the normalised value in [0, 1] that hosts and the editor
// page exchange. Shapes are small immutable objects; every parameter owns a copy of its own.

#include <cstdint>
#include <memory>

namespace vardel {

class IParamShape {
public:
  virtual ~IParamShape() = default;
  // plain -> n. The caller clamps the result to [0, 1].
  virtual double ToNormalized(double plain, double min, double max) const noexcept = 0;
  // n -> plain. The caller steps and clamps the result.
  virtual double FromNormalized(double normalized, double min, double max) const noexcept = 0;
  // The hint the editor page receives with a parameter's description ("displayType").
  virtual std::int32_t DisplayType() const noexcept = 0;
  virtual std::unique_ptr<IParamShape> Clone() const = 0;
};

// plain = min + n * (max - min)
class ShapeLinear final : public IParamShape {
public:
  double ToNormalized(double plain, double min, double max) const noexcept override;
  double FromNormalized(double normalized, double min, double max) const noexcept override;
  std::int32_t DisplayType() const noexcept override { return 0; }
  std::unique_ptr<IParamShape> Clone() const override { return std::make_unique<ShapeLinear>(*this); }
};

// plain = m * (max / m)^n with m = min, or 1e-8 when min is not above 0 (a logarithm needs a
// positive start). Frequencies use it so that equal knob travel means equal musical intervals.
class ShapeExp final : public IParamShape {
public:
  double ToNormalized(double plain, double min, double max) const noexcept override;
  double FromNormalized(double normalized, double min, double max) const noexcept override;
  std::int32_t DisplayType() const noexcept override { return 1; }
  std::unique_ptr<IParamShape> Clone() const override { return std::make_unique<ShapeExp>(*this); }
};

// plain = min + n^power * (max - min)
class ShapePowCurve final : public IParamShape {
public:
  explicit ShapePowCurve(double power) noexcept : power_(power) {}
  double ToNormalized(double plain, double min, double max) const noexcept override;
  double FromNormalized(double normalized, double min, double max) const noexcept override;
  std::int32_t DisplayType() const noexcept override;
  std::unique_ptr<IParamShape> Clone() const override { return std::make_unique<ShapePowCurve>(*this); }
  double Power() const noexcept { return power_; }

private:
  double power_;
};

}  // namespace vardel
