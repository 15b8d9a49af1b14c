#pragma once
// A design wrapped with signal state and parameter smoothing.
//
// A parameter change glides linearly over a fixed number of processed samples so that moving a
// gain or a bandwidth never clicks; the parameter at index 1 (a cookbook design's frequency, a
// Butterworth design's order) is taken at once. Only processing advances a glide, and the
// reported response is always that of the target parameters.

#include <algorithm>
#include <array>
#include <complex>
#include <type_traits>

#include "platform/filters/cascade.h"
#include "platform/filters/direct_form_ii.h"
#include "platform/filters/filter.h"

namespace Dsp {

// Design requirements: kName, kKind, kCentreFrequency, kParamIds (array of ParamID in index
// order), kMaxStages and a static noexcept design(const Params&, Cascade<kMaxStages>&).
template <class DesignClass, int Channels, class StateType>
class SmoothedFilterDesign final : public Filter {
public:
  static constexpr int kStages = DesignClass::kMaxStages;
  static constexpr int kNumParams = static_cast<int>(DesignClass::kParamIds.size());
  static_assert(kNumParams >= 2 && kNumParams <= kMaxParameters);
  static_assert(Channels >= 1);

  explicit SmoothedFilterDesign(int transitionSamples) noexcept
      : m_transitionSamples(std::max(0, transitionSamples)) {}

  const char* getName() const noexcept override { return DesignClass::kName; }
  Kind getKind() const noexcept override { return DesignClass::kKind; }
  int getNumParams() const noexcept override { return kNumParams; }

  ParamInfo getParamInfo(int index) const noexcept override {
    if (index < 0 || index >= kNumParams) return {idSampleRate, "", "", 0};
    return GetParamInfo(DesignClass::kParamIds[static_cast<std::size_t>(index)], DesignClass::kCentreFrequency);
  }

  Params getDefaultParams() const noexcept override {
    Params p;
    for (int i = 0; i < kNumParams; ++i) p[i] = getParamInfo(i).defaultValue;
    return p;
  }

  const Params& getParams() const noexcept override { return m_target; }

  void setParams(const Params& parameters) noexcept override {
    m_target = parameters;
    DesignClass::design(m_target, m_targetCoefficients);
    if (!m_hasParams) {
      // A new object starts where it is told to be.
      m_hasParams = true;
      m_glide = m_target;
      m_remaining = 0;
    } else {
      m_remaining = m_transitionSamples;
      if (m_remaining == 0) m_glide = m_target;
    }
  }

  std::complex<double> response(double normalizedFrequency) const noexcept override {
    return m_targetCoefficients.response(normalizedFrequency);
  }

  void reset() noexcept override {
    for (auto& channel : m_state) {
      for (auto& stage : channel) stage.reset();
    }
  }

  void process(int numSamples, double* const* channels) noexcept override {
    if (numSamples <= 0) return;
    int done = 0;
    if (m_remaining > 0) done = processGliding(numSamples, channels);
    if (done == numSamples) return;
    for (int c = 0; c < Channels; ++c) {
      double* samples = channels[c] + done;
      auto& state = m_state[static_cast<std::size_t>(c)];
      for (int s = 0; s < m_targetCoefficients.count; ++s) {
        state[static_cast<std::size_t>(s)].process(samples, numSamples - done,
                                                   m_targetCoefficients.stages[static_cast<std::size_t>(s)]);
      }
    }
  }

  int steadySections(const Biquad** coefficients, DirectFormII** states, int capacity) noexcept override {
    if constexpr (std::is_same_v<StateType, DirectFormII> && Channels == 1) {
      const int count = m_targetCoefficients.count;
      if (m_remaining > 0 || count > capacity) return -1;
      for (int s = 0; s < count; ++s) {
        coefficients[s] = &m_targetCoefficients.stages[static_cast<std::size_t>(s)];
        states[s] = &m_state[0][static_cast<std::size_t>(s)];
      }
      return count;
    } else {
      return Filter::steadySections(coefficients, states, capacity);
    }
  }

  int getTransitionSamples() const noexcept override { return m_transitionSamples; }
  int getRemainingTransition() const noexcept override { return m_remaining; }
  const Params& getGlideParams() const noexcept override { return m_glide; }
  void settle() noexcept override {
    m_glide = m_target;
    m_remaining = 0;
  }
  void setGlide(const Params& glide, int remaining) noexcept override {
    m_remaining = std::clamp(remaining, 0, m_transitionSamples);
    m_glide = m_remaining > 0 ? glide : m_target;
  }
  DirectFormII* singleSectionState() noexcept override {
    if constexpr (std::is_same_v<StateType, DirectFormII> && Channels == 1 && kStages == 1) {
      return &m_state[0][0];
    } else {
      return nullptr;
    }
  }

private:
  // Runs the glided part of a block, designing once per sample; returns the samples consumed.
  int processGliding(int numSamples, double* const* channels) noexcept {
    const int steps = std::min(numSamples, m_remaining);
    Params delta;
    for (int i = 0; i < kNumParams; ++i) {
      if (i != 1) delta[i] = (m_target[i] - m_glide[i]) / m_remaining;
    }
    m_glide[1] = m_target[1];
    Cascade<kStages> coefficients;
    for (int n = 0; n < steps; ++n) {
      for (int i = 0; i < kNumParams; ++i) {
        if (i != 1) m_glide[i] += delta[i];
      }
      DesignClass::design(m_glide, coefficients);
      for (int c = 0; c < Channels; ++c) {
        auto& state = m_state[static_cast<std::size_t>(c)];
        double x = channels[c][n];
        for (int s = 0; s < coefficients.count; ++s) {
          x = state[static_cast<std::size_t>(s)].process1(x, coefficients.stages[static_cast<std::size_t>(s)]);
        }
        channels[c][n] = x;
      }
    }
    m_remaining -= steps;
    if (m_remaining == 0) m_glide = m_target;
    return steps;
  }

  int m_transitionSamples;
  int m_remaining = 0;
  bool m_hasParams = false;
  Params m_target;
  Params m_glide;
  Cascade<kStages> m_targetCoefficients;
  std::array<std::array<StateType, std::size_t{kStages}>, std::size_t{Channels}> m_state{};
};

}  // namespace Dsp
