#pragma once
// The cookbook (RBJ) design classes: one second-order section each. The library fixes each
// class's parameter layout (identifiers in index order; index 1 is always the frequency, which a
// smoothed design takes at once); the coefficients come from the program's own biquad designs,
// which define design() for every class here (dsp/cookbook_designs.cpp in this program).

#include <array>

#include "platform/filters/cascade.h"
#include "platform/filters/params.h"

namespace Dsp::RBJ::Design {

struct LowPass {
  static constexpr const char* kName = "RBJ Low Pass";
  static constexpr Kind kKind = kindLowPass;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 3> kParamIds{idSampleRate, idFrequency, idQ};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

struct HighPass {
  static constexpr const char* kName = "RBJ High Pass";
  static constexpr Kind kKind = kindHighPass;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 3> kParamIds{idSampleRate, idFrequency, idQ};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

// The bell: gain in dB and bandwidth in octaves around a centre.
struct BandShelf {
  static constexpr const char* kName = "RBJ Band Shelf";
  static constexpr Kind kKind = kindBandShelf;
  static constexpr bool kCentreFrequency = true;
  static constexpr std::array<ParamID, 4> kParamIds{idSampleRate, idFrequency, idGain, idBandwidth};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

struct LowShelf {
  static constexpr const char* kName = "RBJ Low Shelf";
  static constexpr Kind kKind = kindLowShelf;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 4> kParamIds{idSampleRate, idFrequency, idGain, idSlope};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

struct HighShelf {
  static constexpr const char* kName = "RBJ High Shelf";
  static constexpr Kind kKind = kindHighShelf;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 4> kParamIds{idSampleRate, idFrequency, idGain, idSlope};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

// Constant 0 dB peak band-pass; the only octave-bandwidth design of the band-pass kind.
struct BandPass2 {
  static constexpr const char* kName = "RBJ Band Pass 2";
  static constexpr Kind kKind = kindBandPass;
  static constexpr bool kCentreFrequency = true;
  static constexpr std::array<ParamID, 3> kParamIds{idSampleRate, idFrequency, idBandwidth};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

struct BandStop {
  static constexpr const char* kName = "RBJ Band Stop";
  static constexpr Kind kKind = kindBandStop;
  static constexpr bool kCentreFrequency = true;
  static constexpr std::array<ParamID, 3> kParamIds{idSampleRate, idFrequency, idBandwidth};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

struct AllPass {
  static constexpr const char* kName = "RBJ All Pass";
  static constexpr Kind kKind = kindOther;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 3> kParamIds{idSampleRate, idFrequency, idQ};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

}  // namespace Dsp::RBJ::Design
