#pragma once
// One equaliser band: a filter of a chosen shape at a whole-hertz frequency, with a Q and a gain
// in dB, that filters one or two channels of double-precision audio in place and reports its
// linear magnitude at any frequency.
//
// For each shape and channel slot the band owns a primary and an alternate filter; settings go
// to the two filters of the current shape, processing runs the primary ones (or the alternate
// ones on request), and the magnitude is that of the primary filter of channel 0. Every setting
// glides over kBandTransitionSeconds of processed audio, except the frequency, which moves at
// once; a band's first processed sample after it is built, enabled or restarted already runs at
// its settings.
//
// Threads: a band shares nothing with any other band, so bands of one instance or of many run on
// as many threads at once as their owners like and never wait for each other. The operations of
// one band must not overlap: its owner orders every one of them, from whatever thread it comes
// (the plug-in does so with its instance's processing lock). Building and releasing the filters
// (construction, BuildFilterSets, ReleaseFilterSets, RebuildForSampleRate, destruction) allocate
// and take the band's own lock (and std::rand's, for the random offsets); no other operation
// takes a lock. FilterBlock (in every mode), MagnitudeAt, the getters and the storing setters
// allocate nothing either.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "dsp/band_types.h"
#include "platform/filters/filter.h"

namespace vardel {

class eqBand final {
public:
  eqBand();
  ~eqBand();
  eqBand(const eqBand&) = delete;
  eqBand& operator=(const eqBand&) = delete;

  // Stores the shape and applies frequency, Q and gain to its filters; the filters of the other
  // shapes keep their parameters.
  virtual void SetFilterType(BandFilterType type);
  virtual void ApplyFrequency();
  virtual void ApplyQ();
  virtual void ApplyGain();

  void BuildFilterSets();
  void ReleaseFilterSets();
  // New filters (cleared signal state, new glide length) for the rate, with the settings applied.
  void RebuildForSampleRate(std::int32_t rate);
  // Order of the Butterworth primary filters, 1 to 8.
  void SetFilterOrder(std::int32_t n);
  BandFilterType GetFilterType() const noexcept { return static_cast<BandFilterType>(filterType); }
  // Clears the signal history of the current shape's primary filters.
  void ResetActiveFilters() noexcept;

  // A band that goes from disabled to enabled starts afresh (RestartAtTarget): whatever it held
  // from its earlier use, signal or glide, never reaches the new cut.
  void SetBandEnabled(bool on) noexcept {
    if (on && !enabled) startAtTarget = true;
    enabled = on;
  }
  bool IsBandEnabled() const noexcept { return enabled; }
  // The next processed sample runs at the band's current settings from cleared signal state, with
  // no glide toward them. New filters (construction, a rebuild) start this way too, so a cut is
  // whole from its first sample instead of gliding in from the filters' build values.
  void RestartAtTarget() noexcept { startAtTarget = true; }
  // An engaged band (the default) applies its gain. A disengaged one glides to 0 dB, is processed
  // until it is flat, and then passes audio untouched; engaged again, it glides back from 0 dB,
  // from cleared signal state if it had stopped. The settings (GetBandGain included) stay as set.
  void SetBandEngaged(bool on);
  bool IsBandEngaged() const noexcept { return engaged; }
  void SetBandFrequency(std::int32_t hz);
  std::int32_t GetBandFrequency() const noexcept { return frequency; }
  void SetBandQ(double value);
  double GetBandQ() const noexcept;
  void SetBandGain(double db);
  double GetBandGain() const noexcept;
  // 1 or 2. Builds nothing: the filters of both channel slots always exist and follow the settings.
  void SetBandChannelCount(std::int32_t count) noexcept { bandChannelCount = count; }
  std::int32_t GetBandChannelCount() const noexcept { return bandChannelCount; }
  std::int32_t GetBandSampleRate() const noexcept { return bandSampleRate; }
  std::int32_t GetFilterOrder() const noexcept { return order; }

  void SetDynamic(bool on);
  bool IsDynamic() const noexcept { return dynamic; }
  void SetSaturation(bool on) noexcept { saturation = on; }
  bool IsSaturating() const noexcept { return saturation; }
  void SetDrive(double value) noexcept { drive = value; }
  void SetMuted(bool on) noexcept { muted = on; }
  bool IsMuted() const noexcept { return muted; }
  void SetUseAlternateSet(bool on) noexcept { useAlternateSet = on; }
  bool UsesAlternateSet() const noexcept { return useAlternateSet; }
  void SetStereoMode(BandStereoMode mode) noexcept { stereoMode = mode; }
  BandStereoMode GetStereoMode() const noexcept { return static_cast<BandStereoMode>(stereoMode); }

  // Filters bandChannelCount channels of frames samples in place. Allocates nothing and takes no
  // lock.
  void FilterBlock(double* const* channels, std::int32_t frames) noexcept;
  // One settled section of the band: each channel's coefficients and signal state.
  struct StereoSection {
    std::array<const Dsp::Biquad*, 2> coefficients;
    std::array<Dsp::DirectFormII*, 2> states;
  };
  // When FilterBlock would do nothing but run each channel through its own settled primary
  // filters (no glide under way, no mid/side, dynamics, saturation or alternate set), writes
  // those sections in series order, up to capacity, and returns their number, so that a caller
  // can run many bands in one pass with the same arithmetic; 0 for a band that passes audio
  // unchanged (disabled or muted). A one-channel band gives channel 0's coefficients in both
  // slots and no second state. Otherwise -1: the caller must use FilterBlock.
  int SteadySections(StereoSection* out, int capacity) noexcept;
  // Linear magnitude at a frequency in hertz: 1 when the band is disabled, else that of the
  // target settings of the current shape's primary filter (muting, saturation, stereo mode and
  // the alternate set are ignored).
  double MagnitudeAt(double hz) const noexcept;

  // The filters behind the band, read-only: for tests and diagnostics.
  const Dsp::Filter* PrimaryFilter(int type, std::size_t channel) const noexcept;
  const Dsp::Filter* AlternateFilter(int type, std::size_t channel) const noexcept;

  static constexpr std::size_t kChannelSlots = 2;

private:
  // A filter per shape and channel slot, looked up by the band's shape setting.
  struct FilterTable {
    std::array<std::array<std::unique_ptr<Dsp::Filter>, kChannelSlots>, kBandFilterTypeCount> slots;
    std::unique_ptr<Dsp::Filter>& operator()(std::int32_t type, std::size_t channel) noexcept {
      return slots[static_cast<std::size_t>(type)][channel];
    }
    const std::unique_ptr<Dsp::Filter>& operator()(std::int32_t type, std::size_t channel) const noexcept {
      return slots[static_cast<std::size_t>(type)][channel];
    }
  };

  double Modulated(double value, std::size_t channel) const noexcept;
  // The channel slots a block runs through: one for a mono band, else both.
  std::size_t ActiveChannels() const noexcept { return bandChannelCount <= 1 ? 1 : kChannelSlots; }
  void ApplyOrderToPrimaries(std::int32_t n);
  // Carries out a pending start before the band processes; false when the band rests (disengaged
  // and flat) and passes the audio untouched.
  bool PrepareToProcess() noexcept;
  bool GlideUnderWay() const noexcept;
  // Runs a gliding bell's channels on one design per sample (dsp/bell_glide.h); false when there is
  // no glide under way or the channels do not glide alike, and nothing was processed.
  bool GlideBellTogether(double* const* channels, std::size_t channelCount, std::int32_t frames) noexcept;

  std::int32_t bandSampleRate = 44100;
  std::int32_t bandChannelCount = 2;
  std::int32_t frequency = 1000;
  std::int32_t order = kDefaultBandOrder;
  double gainDb = 0;
  double q = 0.707;
  std::int32_t stereoMode = kBothChannels;
  std::int32_t filterType = kPeak;
  bool enabled = false;
  bool saturation = false;
  bool dynamic = false;
  bool muted = false;
  bool useAlternateSet = false;
  bool engaged = true;
  bool resting = false;  // disengaged and flat: skipped, its signal state stale
  bool startAtTarget = true;  // see RestartAtTarget
  double drive = 1.0;
  std::array<double, kChannelSlots> randomOffsets{};
  std::array<double, kChannelSlots> blockPeaks{};
  std::array<BandEnvelope, kChannelSlots> envelopes{};
  FilterTable primaryFilters;
  FilterTable alternateFilters;
  std::mutex buildMutex;
};

// Bandwidth in octaves of a bell or band-pass with this Q.
double BandwidthOctavesFromQ(double q) noexcept;
// Glide length in samples at a sample rate: floor(kBandTransitionSeconds * rate).
std::int32_t BandTransitionSamples(std::int32_t rate) noexcept;

}  // namespace vardel
