#include "dsp/eq_band.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp/bell_glide.h"
#include "dsp/cookbook_designs.h"
#include "platform/filters/butterworth.h"
#include "platform/filters/direct_form_ii.h"
#include "platform/filters/smoothed_filter_design.h"

namespace vardel {
namespace {

constexpr int kBuildFrequencyOrOrder = 8;  // index 1 of every filter as built
constexpr int kMaxButterworthOrder = 8;

template <class Design>
std::unique_ptr<Dsp::Filter> Make(int transitionSamples) {
  return std::make_unique<Dsp::SmoothedFilterDesign<Design, 1, Dsp::DirectFormII>>(transitionSamples);
}

namespace RBJ = Dsp::RBJ::Design;
namespace BW = Dsp::Butterworth::Design;

std::unique_ptr<Dsp::Filter> MakePrimary(int type, int t) {
  switch (type) {
    case kButterworthLowPass: return Make<BW::LowPass<kMaxButterworthOrder>>(t);
    case kButterworthHighPass: return Make<BW::HighPass<kMaxButterworthOrder>>(t);
    case kPeak: return Make<RBJ::BandShelf>(t);
    case kButterworthBandShelf: return Make<BW::BandShelf<kMaxButterworthOrder>>(t);
    case kLowShelf: return Make<RBJ::LowShelf>(t);
    case kButterworthLowShelf: return Make<BW::LowShelf<kMaxButterworthOrder>>(t);
    case kHighShelf: return Make<RBJ::HighShelf>(t);
    case kButterworthHighShelf: return Make<BW::HighShelf<kMaxButterworthOrder>>(t);
    case kBandPass: return Make<RBJ::BandPass2>(t);
    case kButterworthBandPass: return Make<BW::BandPass<kMaxButterworthOrder>>(t);
    case kBandStop: return Make<RBJ::BandStop>(t);
    default: return Make<RBJ::AllPass>(t);
  }
}

std::unique_ptr<Dsp::Filter> MakeAlternate(int type, int t) {
  switch (type) {
    case kButterworthLowPass: return Make<BW::HighPass<kMaxButterworthOrder>>(t);
    case kButterworthHighPass: return Make<BW::LowPass<kMaxButterworthOrder>>(t);
    case kPeak: return Make<RBJ::BandPass2>(t);
    case kButterworthBandShelf: return Make<BW::BandPass<kMaxButterworthOrder>>(t);
    case kLowShelf: return Make<RBJ::LowPass>(t);
    case kButterworthLowShelf: return Make<BW::LowPass<kMaxButterworthOrder>>(t);
    case kHighShelf: return Make<RBJ::HighPass>(t);
    case kButterworthHighShelf: return Make<BW::HighPass<kMaxButterworthOrder>>(t);
    case kBandPass: return Make<RBJ::BandStop>(t);
    case kButterworthBandPass: return Make<BW::BandPass<kMaxButterworthOrder>>(t);
    case kBandStop: return Make<RBJ::BandPass2>(t);
    default: return Make<RBJ::AllPass>(t);
  }
}

bool Has(const Dsp::Filter& f, int id) noexcept { return f.findParamId(id) >= 0; }

// Sets the Q-like parameter a filter has (the first of Q, octave bandwidth, bandwidth in hertz,
// slope). bandwidthFromQ gives the Q the octave bandwidth is derived from.
void SetQLike(Dsp::Filter& f, double v, double bandwidthFromQ, std::int32_t hz) noexcept {
  if (Has(f, Dsp::idQ)) f.setParamById(Dsp::idQ, v);
  else if (Has(f, Dsp::idBandwidth)) f.setParamById(Dsp::idBandwidth, BandwidthOctavesFromQ(bandwidthFromQ));
  else if (Has(f, Dsp::idBandwidthHz)) f.setParamById(Dsp::idBandwidthHz, hz * v);
  else if (Has(f, Dsp::idSlope)) f.setParamById(Dsp::idSlope, v);
}

}  // namespace

double BandwidthOctavesFromQ(double qValue) noexcept {
  const double k = 0.5 / (qValue * qValue);
  return std::log2(1 + k + std::sqrt(k));
}

std::int32_t BandTransitionSamples(std::int32_t rate) noexcept {
  // 0.03 has no exact binary form; the nudge keeps whole products such as 44100 * 0.03 whole.
  return static_cast<std::int32_t>(std::floor(rate * kBandTransitionSeconds + 1e-9));
}

eqBand::eqBand() { BuildFilterSets(); }

// Every slot is owned by a unique_ptr, so nothing survives the band whatever its channel count.
eqBand::~eqBand() { ReleaseFilterSets(); }

void eqBand::BuildFilterSets() {
  std::lock_guard lock(buildMutex);
  const std::int32_t t = BandTransitionSamples(bandSampleRate);
  // Both channel slots are always built, so a band that goes from one channel to two never
  // filters its second channel with filters of an older rate or older settings.
  for (std::size_t c = 0; c < kChannelSlots; ++c) {
    for (int type = 0; type < kBandFilterTypeCount; ++type) {
      primaryFilters(type, c) = MakePrimary(type, t);
      alternateFilters(type, c) = MakeAlternate(type, t);
    }
  }
  for (int type = 0; type < kBandFilterTypeCount; ++type) {
    for (std::size_t c = 0; c < kChannelSlots; ++c) {
      for (Dsp::Filter* f : {primaryFilters(type, c).get(), alternateFilters(type, c).get()}) {
        Dsp::Params p = f->getDefaultParams();
        p[0] = bandSampleRate;
        p[1] = kBuildFrequencyOrOrder;
        f->setParams(p);
      }
    }
  }
  for (double& offset : randomOffsets) offset = std::rand() / (RAND_MAX / 5.0);
  startAtTarget = true;
  resting = false;
}

void eqBand::ReleaseFilterSets() {
  std::lock_guard lock(buildMutex);
  for (int type = 0; type < kBandFilterTypeCount; ++type) {
    for (std::size_t c = 0; c < kChannelSlots; ++c) {
      primaryFilters(type, c).reset();
      alternateFilters(type, c).reset();
    }
  }
}

void eqBand::RebuildForSampleRate(std::int32_t rate) {
  bandSampleRate = rate;
  // Stored before the settings are applied so that the envelope coefficients match the new rate.
  for (BandEnvelope& e : envelopes) e.rate = rate;
  ReleaseFilterSets();
  BuildFilterSets();
  SetFilterType(static_cast<BandFilterType>(filterType));
  ApplyOrderToPrimaries(order);
  ApplyFrequency();
  ApplyQ();
  ApplyGain();
  ApplyQ();
  ApplyFrequency();
  ApplyGain();
  blockPeaks.fill(0);
}

void eqBand::ApplyOrderToPrimaries(std::int32_t n) {
  for (auto& slots : primaryFilters.slots) {
    for (auto& f : slots) {
      if (!f || !Has(*f, Dsp::idOrder)) continue;
      Dsp::Params p = f->getParams();
      p[1] = n;
      f->setParams(p);
    }
  }
}

void eqBand::SetFilterOrder(std::int32_t n) {
  order = n;
  ApplyOrderToPrimaries(n);
  ApplyFrequency();
  ApplyQ();
  ApplyGain();
}

void eqBand::SetFilterType(BandFilterType type) {
  // The shape indexes the filter tables: an unknown one keeps the current shape.
  if (type >= 0 && type < kBandFilterTypeCount) filterType = type;
  ApplyFrequency();
  ApplyQ();
  ApplyGain();
}

double eqBand::Modulated(double value, std::size_t channel) const noexcept {
  if (!dynamic) return value;
  return value + (randomOffsets[channel] * 0.01 + blockPeaks[channel] * 0.03) * value;
}

void eqBand::ApplyFrequency() {
  for (BandEnvelope& e : envelopes) {
    // Before a rate is known the follower passes the input level straight through.
    e.riseCoef = e.fallCoef = e.rate > 0 ? std::exp(-frequency / (e.rate * 0.001)) : 0.0;
  }
  for (std::size_t c = 0; c < kChannelSlots; ++c) {
    const double v = Modulated(frequency, c);
    if (auto& f = primaryFilters(filterType, c)) f->setParamById(Dsp::idFrequency, v);
    if (auto& f = alternateFilters(filterType, c)) f->setParamById(Dsp::idFrequency, v);
  }
  // The Butterworth band shelf's width is in hertz and follows its frequency.
  if (filterType == kButterworthBandShelf) ApplyQ();
}

void eqBand::ApplyQ() {
  for (std::size_t c = 0; c < kChannelSlots; ++c) {
    double v = Modulated(q, c);
    if (auto& p = primaryFilters(filterType, c)) {
      // A band-pass primary narrows to three times the Q, and its alternate follows it.
      if (!Has(*p, Dsp::idQ) && Has(*p, Dsp::idBandwidth) && p->getKind() == Dsp::kindBandPass) v *= 3;
      SetQLike(*p, v, v, frequency);
    }
    if (auto& a = alternateFilters(filterType, c)) {
      const bool bandPass = a->getKind() == Dsp::kindBandPass;
      SetQLike(*a, v, bandPass ? 3 * v : v, frequency);
    }
  }
}

void eqBand::ApplyGain() {
  const double applied = engaged ? gainDb : 0.0;
  for (std::size_t c = 0; c < kChannelSlots; ++c) {
    const double v = Modulated(applied, c);
    for (auto* f : {primaryFilters(filterType, c).get(), alternateFilters(filterType, c).get()}) {
      if (f && Has(*f, Dsp::idGain)) f->setParamById(Dsp::idGain, v);
    }
  }
}

void eqBand::SetBandEngaged(bool on) {
  if (on == engaged) return;
  engaged = on;
  ApplyGain();
}

bool eqBand::GlideUnderWay() const noexcept {
  const FilterTable& table = useAlternateSet ? alternateFilters : primaryFilters;
  for (std::size_t c = 0; c < ActiveChannels(); ++c) {
    const auto& f = table(filterType, c);
    if (f && f->getRemainingTransition() > 0) return true;
  }
  return false;
}

bool eqBand::PrepareToProcess() noexcept {
  if (startAtTarget) {
    for (std::size_t c = 0; c < kChannelSlots; ++c) {
      for (auto* f : {primaryFilters(filterType, c).get(), alternateFilters(filterType, c).get()}) {
        if (!f) continue;
        f->settle();
        f->reset();
      }
    }
  } else if (resting && (engaged || GlideUnderWay())) {
    // A flat bell passes its input exactly whatever its state, so clearing the state of a band
    // that stopped while flat is silent, and nothing it held before can ring into the new cut.
    for (std::size_t c = 0; c < kChannelSlots; ++c) {
      for (auto* f : {primaryFilters(filterType, c).get(), alternateFilters(filterType, c).get()}) {
        if (f) f->reset();
      }
    }
  }
  startAtTarget = false;
  resting = !engaged && !GlideUnderWay();
  return !resting;
}

void eqBand::ResetActiveFilters() noexcept {
  const std::size_t count =
      bandChannelCount > 0 ? std::min(static_cast<std::size_t>(bandChannelCount), kChannelSlots) : 0;
  for (std::size_t c = 0; c < count; ++c) {
    if (auto& f = primaryFilters(filterType, c)) f->reset();
  }
}

void eqBand::SetBandFrequency(std::int32_t hz) {
  frequency = hz;
  ApplyFrequency();
}

void eqBand::SetBandQ(double value) {
  q = value;
  ApplyQ();
}

void eqBand::SetBandGain(double db) {
  gainDb = db;
  ApplyGain();
}

double eqBand::GetBandQ() const noexcept {
  const auto& f = primaryFilters(filterType, 0);
  if (!f) return kNoBandValue;
  for (int id : {Dsp::idQ, Dsp::idBandwidth, Dsp::idBandwidthHz, Dsp::idSlope}) {
    if (Has(*f, id)) return q;
  }
  return kNoBandValue;
}

double eqBand::GetBandGain() const noexcept {
  const auto& f = primaryFilters(filterType, 0);
  return f && Has(*f, Dsp::idGain) ? gainDb : kNoBandValue;
}

void eqBand::SetDynamic(bool on) {
  dynamic = on;
  ApplyFrequency();
  ApplyGain();
  ApplyQ();
}

void eqBand::FilterBlock(double* const* channels, std::int32_t frames) noexcept {
  if (muted || !enabled || !PrepareToProcess()) return;
  const std::size_t channelCount = ActiveChannels();

  if (dynamic) {
    for (std::int32_t i = 0; i < frames; ++i) {
      for (std::size_t c = 0; c < channelCount; ++c) {
        BandEnvelope& e = envelopes[c];
        const double x = std::abs(channels[c][i]);
        const double k = x > e.level ? e.riseCoef : e.fallCoef;
        e.level = (e.level - x) * k + x;
        blockPeaks[c] = std::max(e.level, blockPeaks[c]);
      }
    }
    const auto& first = primaryFilters(filterType, 0);
    if (first && Has(*first, Dsp::idGain)) ApplyGain();
    if (GetBandQ() > kNoBandValue) ApplyQ();
    ApplyFrequency();
    for (std::size_t c = 0; c < channelCount; ++c) blockPeaks[c] = 0;
  }

  const FilterTable& table = useAlternateSet ? alternateFilters : primaryFilters;
  auto filterChannel = [&](std::size_t c) noexcept {
    if (Dsp::Filter* f = table(filterType, c).get()) {
      double* one[1] = {channels[c]};
      f->process(frames, one);
    }
  };

  if (channelCount == 2 && (stereoMode == kMidOnly || stereoMode == kSideOnly)) {
    double* left = channels[0];
    double* right = channels[1];
    for (std::int32_t i = 0; i < frames; ++i) {
      const double m = (left[i] + right[i]) * 0.5;
      const double s = (left[i] - right[i]) * 0.5;
      left[i] = m;
      right[i] = s;
    }
    const std::size_t filtered = stereoMode == kMidOnly ? 0 : 1;
    filterChannel(filtered);
    if (frames > 0) {
      if (!useAlternateSet) {
        for (std::int32_t i = 0; i < frames; ++i) {
          const double m = left[i];
          const double s = right[i];
          left[i] = m + s;
          right[i] = m - s;
        }
      } else {
        // Both channels carry the filtered mid or side signal.
        std::copy_n(channels[filtered], frames, channels[1 - filtered]);
      }
    }
  } else if (useAlternateSet || filterType != kPeak || !GlideBellTogether(channels, channelCount, frames)) {
    for (std::size_t c = 0; c < channelCount; ++c) filterChannel(c);
  }

  if (saturation) {
    const double pre = kSaturationPreGain * drive;
    const double post = kSaturationPostGain / drive;
    for (std::size_t c = 0; c < channelCount; ++c) {
      for (std::int32_t i = 0; i < frames; ++i) channels[c][i] = std::tanh(channels[c][i] * pre) * post;
    }
  }
}

bool eqBand::GlideBellTogether(double* const* channels, std::size_t channelCount, std::int32_t frames) noexcept {
  // Only filters that glide alike share a design: the channels' bells have the same target, stand
  // at the same point of their glide and have as many samples of it left (always so, unless a
  // channel was added without a rebuild).
  std::array<Dsp::Filter*, kChannelSlots> filters{};
  std::array<Dsp::DirectFormII*, kChannelSlots> states{};
  for (std::size_t c = 0; c < channelCount; ++c) {
    filters[c] = primaryFilters(kPeak, c).get();
    if (!filters[c] || !(states[c] = filters[c]->singleSectionState())) return false;
  }
  const Dsp::Filter& first = *filters[0];
  const int remaining = first.getRemainingTransition();
  if (remaining <= 0 || frames <= 0) return false;
  for (std::size_t c = 1; c < channelCount; ++c) {
    const Dsp::Filter& f = *filters[c];
    if (f.getRemainingTransition() != remaining || !(f.getParams() == first.getParams()) ||
        !(f.getGlideParams() == first.getGlideParams())) {
      return false;
    }
  }

  // The library's glide: each value but the centre moves by an equal step per sample toward the
  // target over the samples left; the centre is the target's at once.
  const Dsp::Params& target = first.getParams();
  Dsp::Params glide = first.getGlideParams();
  Dsp::Params step;
  for (int i = 0; i < first.getNumParams(); ++i) {
    if (i != 1) step[i] = (target[i] - glide[i]) / remaining;
  }
  glide[1] = target[1];
  const int steps = std::min(frames, remaining);
  GlideBell(glide, step, steps, channels, states.data(), channelCount);
  for (std::size_t c = 0; c < channelCount; ++c) filters[c]->setGlide(glide, remaining - steps);
  if (steps < frames) {
    for (std::size_t c = 0; c < channelCount; ++c) {
      double* rest[1] = {channels[c] + steps};
      filters[c]->process(frames - steps, rest);
    }
  }
  return true;
}

int eqBand::SteadySections(StereoSection* out, int capacity) noexcept {
  if (muted || !enabled || !PrepareToProcess()) return 0;
  const std::size_t channelCount = ActiveChannels();
  if (dynamic || saturation || useAlternateSet) return -1;
  if (channelCount == 2 && (stereoMode == kMidOnly || stereoMode == kSideOnly)) return -1;
  constexpr int kMaxSections = 8;  // the deepest design: an order-8 Butterworth band-pass
  // Filled before they are read; left uninitialised, since this runs for every band and block.
  std::array<std::array<const Dsp::Biquad*, kMaxSections>, kChannelSlots> coefficients;
  std::array<std::array<Dsp::DirectFormII*, kMaxSections>, kChannelSlots> states;
  const int room = std::min(capacity, kMaxSections);
  int count = -1;
  for (std::size_t c = 0; c < channelCount; ++c) {
    Dsp::Filter* f = primaryFilters(filterType, c).get();
    if (!f) return -1;
    const int n = f->steadySections(coefficients[c].data(), states[c].data(), room);
    if (n < 0 || (c > 0 && n != count)) return -1;
    count = n;
  }
  const std::size_t right = channelCount - 1;
  for (std::size_t s = 0; s < static_cast<std::size_t>(count); ++s) {
    out[s] = {{coefficients[0][s], coefficients[right][s]}, {states[0][s], right > 0 ? states[1][s] : nullptr}};
  }
  return count;
}

double eqBand::MagnitudeAt(double hz) const noexcept {
  if (!enabled) return 1.0;
  const auto& f = primaryFilters(filterType, 0);
  if (!f) return 1.0;
  return std::abs(f->response(hz / bandSampleRate));
}

const Dsp::Filter* eqBand::PrimaryFilter(int type, std::size_t channel) const noexcept {
  if (type < 0 || type >= kBandFilterTypeCount || channel >= kChannelSlots) return nullptr;
  return primaryFilters(type, channel).get();
}

const Dsp::Filter* eqBand::AlternateFilter(int type, std::size_t channel) const noexcept {
  if (type < 0 || type >= kBandFilterTypeCount || channel >= kChannelSlots) return nullptr;
  return alternateFilters(type, channel).get();
}

}  // namespace vardel
