#pragma once
// Where the spectrum frame's points lie and which transform bin each one reads, in both of the
// deliverables' ways of computing them.

#include <cmath>
#include <cstdint>

#include "platform/framework/deliverable.h"

namespace vardel {

// The spectrum frame's points lie at 20 * 1000^(i / 255) Hz, kept in whole tenths of a hertz.
inline std::int64_t FramePointTenths(std::int32_t pointIndex) noexcept {
  const double hz = std::pow(10.0, pointIndex * 0.011764705882352941 + 1.3010299956639813);
  return static_cast<std::int64_t>(std::floor(10.0 * hz));
}

// The frequency the frame shows for a point of `tenths` tenths of a hertz.
inline double FramePointFrequency(FrameFrequencyMethod method, std::int64_t tenths) noexcept {
  const auto g = static_cast<double>(tenths);
  return method == FrameFrequencyMethod::kDivideByTen ? g / 10.0 : g * 0.1;
}

// The transform bin nearest to that frequency (halves away from zero) for a transform of fftSize
// points at sampleRate.
inline std::int64_t FramePointBin(FrameFrequencyMethod method, std::int64_t tenths, double sampleRate,
                                  std::int32_t fftSize) noexcept {
  const auto g = static_cast<double>(tenths);
  const double bin = method == FrameFrequencyMethod::kDivideByTen
                         ? (g / 10.0) * fftSize / sampleRate
                         : g * (fftSize * 0.1) / sampleRate;
  return static_cast<std::int64_t>(std::round(bin));
}

}  // namespace vardel
