#pragma once
// Vocabulary of a filter band: its shapes, stereo modes, envelope state and fixed values.

#include <cstdint>

namespace vardel {

// Returned by GetBandQ and GetBandGain when the band's current shape has no such parameter.
inline constexpr double kNoBandValue = -999;
// Every parameter change of a band glides over this long of processed audio.
inline constexpr double kBandTransitionSeconds = 0.03;
inline constexpr std::int32_t kDefaultBandOrder = 4;
// The saturation stage drives tanh 18 dB below unity and makes the level up afterwards.
inline constexpr double kSaturationPreGain = 0.125893;
inline constexpr double kSaturationPostGain = 7.94325339772664;

// The value is the index of the shape's filters in a band's tables.
enum BandFilterType : std::int32_t {
  kButterworthLowPass = 0,
  kButterworthHighPass = 1,
  kPeak = 2,  // a bell
  kButterworthBandShelf = 3,
  kLowShelf = 4,
  kButterworthLowShelf = 5,
  kHighShelf = 6,
  kButterworthHighShelf = 7,
  kBandPass = 8,
  kButterworthBandPass = 9,
  kBandStop = 10,
  kAllPass = 11,
};
inline constexpr int kBandFilterTypeCount = 12;

// Only kMidOnly and kSideOnly change processing, and only on two channels; any other value acts
// as kBothChannels.
enum BandStereoMode : std::int32_t {
  kBothChannels = 0,
  kMidOnly = 1,
  kSideOnly = 2,
};

// Envelope follower of one channel.
struct BandEnvelope {
  double level = 0;
  std::int32_t rate = 0;  // sample rate in whole hertz the coefficients are computed for
  double riseCoef = 0;    // used while the input magnitude is above level
  double fallCoef = 0;
};

}  // namespace vardel
