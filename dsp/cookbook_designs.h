#pragma once
// The filter library's cookbook design classes, bound to our biquad designs. Each class fixes
// its parameter layout (identifiers in index order; index 1 is always the frequency, which the
// smoothed design takes at once) and designs one section from a parameter array.

#include <array>

#include "dsp/biquad_designs.h"
#include "platform/filters/cascade.h"
#include "platform/filters/params.h"

namespace Dsp::RBJ::Design {

struct LowPass {
  static constexpr const char* kName = "RBJ Low Pass";
  static constexpr Kind kKind = kindLowPass;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 3> kParamIds{idSampleRate, idFrequency, idQ};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept {
    vardel::DesignLowPassBiquad(out.stages[0], p[0], p[1], p[2]);
    out.count = 1;
  }
};

struct HighPass {
  static constexpr const char* kName = "RBJ High Pass";
  static constexpr Kind kKind = kindHighPass;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 3> kParamIds{idSampleRate, idFrequency, idQ};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept {
    vardel::DesignHighPassBiquad(out.stages[0], p[0], p[1], p[2]);
    out.count = 1;
  }
};

// The bell: gain in dB and bandwidth in octaves around a centre.
struct BandShelf {
  static constexpr const char* kName = "RBJ Band Shelf";
  static constexpr Kind kKind = kindBandShelf;
  static constexpr bool kCentreFrequency = true;
  static constexpr std::array<ParamID, 4> kParamIds{idSampleRate, idFrequency, idGain, idBandwidth};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept {
    vardel::DesignPeakBiquad(out.stages[0], p[0], p[1], p[2], p[3]);
    out.count = 1;
  }
};

struct LowShelf {
  static constexpr const char* kName = "RBJ Low Shelf";
  static constexpr Kind kKind = kindLowShelf;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 4> kParamIds{idSampleRate, idFrequency, idGain, idSlope};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept {
    vardel::DesignLowShelfBiquad(out.stages[0], p[0], p[1], p[2], p[3]);
    out.count = 1;
  }
};

struct HighShelf {
  static constexpr const char* kName = "RBJ High Shelf";
  static constexpr Kind kKind = kindHighShelf;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 4> kParamIds{idSampleRate, idFrequency, idGain, idSlope};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept {
    vardel::DesignHighShelfBiquad(out.stages[0], p[0], p[1], p[2], p[3]);
    out.count = 1;
  }
};

// Constant 0 dB peak band-pass; the only octave-bandwidth design of the band-pass kind.
struct BandPass2 {
  static constexpr const char* kName = "RBJ Band Pass 2";
  static constexpr Kind kKind = kindBandPass;
  static constexpr bool kCentreFrequency = true;
  static constexpr std::array<ParamID, 3> kParamIds{idSampleRate, idFrequency, idBandwidth};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept {
    vardel::DesignBandPassBiquad(out.stages[0], p[0], p[1], p[2]);
    out.count = 1;
  }
};

struct BandStop {
  static constexpr const char* kName = "RBJ Band Stop";
  static constexpr Kind kKind = kindBandStop;
  static constexpr bool kCentreFrequency = true;
  static constexpr std::array<ParamID, 3> kParamIds{idSampleRate, idFrequency, idBandwidth};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept {
    vardel::DesignBandStopBiquad(out.stages[0], p[0], p[1], p[2]);
    out.count = 1;
  }
};

struct AllPass {
  static constexpr const char* kName = "RBJ All Pass";
  static constexpr Kind kKind = kindOther;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 3> kParamIds{idSampleRate, idFrequency, idQ};
  static constexpr int kMaxStages = 1;
  static void design(const Params& p, Cascade<1>& out) noexcept {
    vardel::DesignAllPassBiquad(out.stages[0], p[0], p[1], p[2]);
    out.count = 1;
  }
};

}  // namespace Dsp::RBJ::Design
