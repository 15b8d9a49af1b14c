#pragma once
// The cookbook (RBJ) design classes, in the shape the filter library's smoothed designs take: one
// second-order section each, with the library's parameter layout (identifiers in index order;
// index 1 is always the frequency, which a smoothed design takes at once). Their coefficients come
// from our own biquad designs (cookbook_designs.cpp), so they live here and the filter library
// stays a layer of its own.

#include <array>

#include "platform/filters/cascade.h"
#include "platform/filters/params.h"

namespace Dsp::RBJ::Design {

// What every cookbook class shares: one section, its kind and its parameter identifiers.
template <Kind K, bool CentreFrequency, ParamID... Ids>
struct Layout {
  static constexpr Kind kKind = K;
  static constexpr bool kCentreFrequency = CentreFrequency;
  static constexpr std::array<ParamID, sizeof...(Ids)> kParamIds{Ids...};
  static constexpr int kMaxStages = 1;
};

struct LowPass : Layout<kindLowPass, false, idSampleRate, idFrequency, idQ> {
  static constexpr const char* kName = "RBJ Low Pass";
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

struct HighPass : Layout<kindHighPass, false, idSampleRate, idFrequency, idQ> {
  static constexpr const char* kName = "RBJ High Pass";
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

// The bell: gain in dB and bandwidth in octaves around a centre.
struct BandShelf : Layout<kindBandShelf, true, idSampleRate, idFrequency, idGain, idBandwidth> {
  static constexpr const char* kName = "RBJ Band Shelf";
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

struct LowShelf : Layout<kindLowShelf, false, idSampleRate, idFrequency, idGain, idSlope> {
  static constexpr const char* kName = "RBJ Low Shelf";
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

struct HighShelf : Layout<kindHighShelf, false, idSampleRate, idFrequency, idGain, idSlope> {
  static constexpr const char* kName = "RBJ High Shelf";
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

// Constant 0 dB peak band-pass; the only octave-bandwidth design of the band-pass kind.
struct BandPass2 : Layout<kindBandPass, true, idSampleRate, idFrequency, idBandwidth> {
  static constexpr const char* kName = "RBJ Band Pass 2";
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

struct BandStop : Layout<kindBandStop, true, idSampleRate, idFrequency, idBandwidth> {
  static constexpr const char* kName = "RBJ Band Stop";
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

struct AllPass : Layout<kindOther, false, idSampleRate, idFrequency, idQ> {
  static constexpr const char* kName = "RBJ All Pass";
  static void design(const Params& p, Cascade<1>& out) noexcept;
};

}  // namespace Dsp::RBJ::Design
