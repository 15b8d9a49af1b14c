#pragma once
// Parameters of a filter design: identifiers, descriptions and the fixed-size array a design reads.

#include <array>

namespace Dsp {

// Identifier of a parameter. A design lists the identifiers it takes in its own index order; the
// identifiers (not the indices) name a parameter across designs.
enum ParamID : int {
  idSampleRate = 0,
  idFrequency = 1,
  idQ = 2,
  idBandwidth = 3,    // octaves
  idBandwidthHz = 4,
  idGain = 5,         // dB
  idSlope = 6,
  idOrder = 7,
};

inline constexpr int kMaxParameters = 8;

struct ParamInfo {
  ParamID id;
  const char* shortName;
  const char* longName;
  double defaultValue;
};

// Description of an identifier. A frequency is a cutoff unless the design is built around a centre.
ParamInfo GetParamInfo(ParamID id, bool centreFrequency = false) noexcept;

// A design's parameter values in its own index order; entries beyond its parameters are 0.
struct Params {
  std::array<double, kMaxParameters> value{};

  double& operator[](int index) noexcept { return value[static_cast<std::size_t>(index)]; }
  double operator[](int index) const noexcept { return value[static_cast<std::size_t>(index)]; }
  bool operator==(const Params&) const = default;
};

// What a design does to the spectrum.
enum Kind : int {
  kindLowPass = 0,
  kindHighPass = 1,
  kindBandPass = 2,
  kindBandStop = 3,
  kindLowShelf = 4,
  kindHighShelf = 5,
  kindBandShelf = 6,
  kindOther = 7,
};

}  // namespace Dsp
