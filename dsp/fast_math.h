#pragma once
// Cheap stand-ins for sine and square root, used by the designs that run once per sample while a
// band glides. Both are deliberately coarse; their exact values are part of the bands' sound.

#include <bit>
#include <cmath>
#include <cstdint>

namespace vardel {

// Parabola through sin(0), sin(+-pi/2) and sin(+-pi). Meant for x in [-pi, pi]; nothing clamps x.
inline double ParabolicSine(double x) noexcept { return 1.27323954 * x - 0.405284735 * x * std::abs(x); }

// Halves the exponent of |x| by shifting its bit pattern: exact for even powers of two, within
// about 6% elsewhere. A negative x gives the root of its magnitude.
inline double FastSquareRoot(double x) noexcept {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x) & 0x7FFFFFFFFFFFFFFFull;
  return std::bit_cast<double>((bits >> 1) + 0x1FF8000000000000ull);
}

}  // namespace vardel
