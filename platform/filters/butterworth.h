#pragma once
// Butterworth designs up to a fixed maximum order: the analog Butterworth prototype, moved to the
// wanted frequency (and band) in the analog domain and brought to the sample rate by the
// bilinear transform with pre-warping, so every corner lands exactly where it is asked for.
//
// Low-pass and high-pass: -3.01 dB at the cutoff, unity gain in the pass band.
// Band-pass: -3.01 dB at centre -/+ half the bandwidth in hertz, unity gain at the (warped
// geometric) centre. Shelves: the given gain where the shelf is, unity on the other side and
// half the power sum, (g^2 + 1) / 2, at the corner.

#include <array>

#include "platform/filters/biquad.h"
#include "platform/filters/cascade.h"
#include "platform/filters/params.h"

namespace Dsp::Butterworth {

namespace detail {
// Each writes its sections into out (capacity: order sections for the band designs, (order + 1) / 2
// for the others) and returns how many it wrote; 0 leaves the signal untouched. order is already
// clamped to 1..capacity's order.
int DesignLowPass(int order, double sampleRate, double cutoffHz, Biquad* out) noexcept;
int DesignHighPass(int order, double sampleRate, double cutoffHz, Biquad* out) noexcept;
int DesignBandPass(int order, double sampleRate, double centreHz, double widthHz, Biquad* out) noexcept;
int DesignLowShelf(int order, double sampleRate, double cutoffHz, double gainDb, Biquad* out) noexcept;
int DesignHighShelf(int order, double sampleRate, double cutoffHz, double gainDb, Biquad* out) noexcept;
int DesignBandShelf(int order, double sampleRate, double centreHz, double widthHz, double gainDb,
                    Biquad* out) noexcept;

int ClampOrder(double order, int maxOrder) noexcept;
}  // namespace detail

namespace Design {

template <int MaxOrder>
struct LowPass {
  static_assert(MaxOrder >= 1);
  static constexpr const char* kName = "Butterworth Low Pass";
  static constexpr Kind kKind = kindLowPass;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 3> kParamIds{idSampleRate, idOrder, idFrequency};
  static constexpr int kMaxStages = (MaxOrder + 1) / 2;
  static void design(const Params& p, Cascade<kMaxStages>& out) noexcept {
    out.count = detail::DesignLowPass(detail::ClampOrder(p[1], MaxOrder), p[0], p[2], out.stages.data());
  }
};

template <int MaxOrder>
struct HighPass {
  static_assert(MaxOrder >= 1);
  static constexpr const char* kName = "Butterworth High Pass";
  static constexpr Kind kKind = kindHighPass;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 3> kParamIds{idSampleRate, idOrder, idFrequency};
  static constexpr int kMaxStages = (MaxOrder + 1) / 2;
  static void design(const Params& p, Cascade<kMaxStages>& out) noexcept {
    out.count = detail::DesignHighPass(detail::ClampOrder(p[1], MaxOrder), p[0], p[2], out.stages.data());
  }
};

template <int MaxOrder>
struct BandPass {
  static_assert(MaxOrder >= 1);
  static constexpr const char* kName = "Butterworth Band Pass";
  static constexpr Kind kKind = kindBandPass;
  static constexpr bool kCentreFrequency = true;
  static constexpr std::array<ParamID, 4> kParamIds{idSampleRate, idOrder, idFrequency, idBandwidthHz};
  static constexpr int kMaxStages = MaxOrder;
  static void design(const Params& p, Cascade<kMaxStages>& out) noexcept {
    out.count = detail::DesignBandPass(detail::ClampOrder(p[1], MaxOrder), p[0], p[2], p[3], out.stages.data());
  }
};

template <int MaxOrder>
struct LowShelf {
  static_assert(MaxOrder >= 1);
  static constexpr const char* kName = "Butterworth Low Shelf";
  static constexpr Kind kKind = kindLowShelf;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 4> kParamIds{idSampleRate, idOrder, idFrequency, idGain};
  static constexpr int kMaxStages = (MaxOrder + 1) / 2;
  static void design(const Params& p, Cascade<kMaxStages>& out) noexcept {
    out.count = detail::DesignLowShelf(detail::ClampOrder(p[1], MaxOrder), p[0], p[2], p[3], out.stages.data());
  }
};

template <int MaxOrder>
struct HighShelf {
  static_assert(MaxOrder >= 1);
  static constexpr const char* kName = "Butterworth High Shelf";
  static constexpr Kind kKind = kindHighShelf;
  static constexpr bool kCentreFrequency = false;
  static constexpr std::array<ParamID, 4> kParamIds{idSampleRate, idOrder, idFrequency, idGain};
  static constexpr int kMaxStages = (MaxOrder + 1) / 2;
  static void design(const Params& p, Cascade<kMaxStages>& out) noexcept {
    out.count = detail::DesignHighShelf(detail::ClampOrder(p[1], MaxOrder), p[0], p[2], p[3], out.stages.data());
  }
};

template <int MaxOrder>
struct BandShelf {
  static_assert(MaxOrder >= 1);
  static constexpr const char* kName = "Butterworth Band Shelf";
  static constexpr Kind kKind = kindBandShelf;
  static constexpr bool kCentreFrequency = true;
  static constexpr std::array<ParamID, 5> kParamIds{idSampleRate, idOrder, idFrequency, idBandwidthHz, idGain};
  static constexpr int kMaxStages = MaxOrder;
  static void design(const Params& p, Cascade<kMaxStages>& out) noexcept {
    out.count =
        detail::DesignBandShelf(detail::ClampOrder(p[1], MaxOrder), p[0], p[2], p[3], p[4], out.stages.data());
  }
};

}  // namespace Design
}  // namespace Dsp::Butterworth
