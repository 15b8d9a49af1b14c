#pragma once
// A fixed-capacity series of second-order sections: what a design produces.

#include <array>
#include <complex>

#include "platform/filters/biquad.h"

namespace Dsp {

template <int MaxStages>
struct Cascade {
  static constexpr int kMaxStages = MaxStages;

  std::array<Biquad, std::size_t{MaxStages}> stages{};
  int count = 0;

  std::complex<double> response(double normalizedFrequency) const noexcept {
    std::complex<double> r = 1.0;
    for (int i = 0; i < count; ++i) r *= stages[static_cast<std::size_t>(i)].response(normalizedFrequency);
    return r;
  }
};

}  // namespace Dsp
