#pragma once

#include <cstdint>

namespace vardel {

// One learned resonance of the analysed spectrum.
struct SpectralPeak {
  std::int32_t bin = 0;     // 0-based bin of the magnitude spectrum
  std::int32_t width = 0;   // width in bins; even and at least 2
  double magnitude = 0.0;   // held magnitude of the bin when the peak was first found

  bool operator==(const SpectralPeak&) const = default;
};

}  // namespace vardel
