#pragma once
// The spectrum frame the editor's chart draws: input and output spectra and the cut curve at 256
// logarithmically spaced points from 20 Hz to 20 kHz, and whether learning has completed.

#include <array>
#include <cstdint>
#include <string>

#include "platform/framework/deliverable.h"
#include "plugin/analysis_state.h"

namespace vardel {

inline constexpr double kSpectrumMinHz = 20.0;
inline constexpr double kSpectrumFloorDb = -120.0;

using SpectrumPointValues = std::array<double, kSpectrumPointCount>;

// The frequency of point i: 20 * 1000^(i / 255) Hz, truncated to one decimal, in the deliverable's
// way of writing it (the macOS way differs in the last digit of a few points).
double SpectrumPointFrequency(std::int32_t point,
                              FrameFrequencyMethod method = FrameFrequencyMethod::kDivideByTen) noexcept;
// The 256 point frequencies, computed once per method.
const SpectrumPointValues& SpectrumPointFrequencies(
    FrameFrequencyMethod method = FrameFrequencyMethod::kDivideByTen) noexcept;

// The analysis bin nearest to hz at sampleRate (halves away from zero). It may lie beyond the
// spectrum's last bin (4095) when the sample rate is below about 40 kHz.
std::int32_t SpectrumPointBin(double hz, std::int32_t sampleRate) noexcept;
// The bin of point i as the deliverable's method computes it; -1 without a sample rate.
std::int32_t SpectrumPointBin(std::int32_t point, std::int32_t sampleRate, FrameFrequencyMethod method) noexcept;

// 20 log10 |magnitude| in dB, not below -120 (a magnitude of 0 gives -120).
double SpectrumLevelDb(double magnitude) noexcept;

// 20 log10 |product of the bands' linear magnitudes|, without a floor: not finite for 0.
double CutCurveLevelDb(double magnitude) noexcept;

struct SpectrumFrame {
  bool complete = false;
  SpectrumPointValues eq{};
  SpectrumPointValues in{};
  SpectrumPointValues out{};
};

// The frame as compact JSON: {"complete":..,"eq":[..],"freqs":[..],"in":[..],"out":[..]}, numbers
// in the shortest form that reads back the same (whole values with ".0"), null where not finite.
std::string WriteSpectrumFrame(const SpectrumFrame& frame,
                               FrameFrequencyMethod method = FrameFrequencyMethod::kDivideByTen);

}  // namespace vardel
