#pragma once
// Sizes and constants of the analysis and the cuts.

#include <cstdint>

#include "plugin/parameters.h"

namespace vardel {

inline constexpr std::int32_t kAnalysisFftSize = 8192;   // history, window and transform length
inline constexpr std::int32_t kAnalysisBinCount = kAnalysisFftSize / 2;
inline constexpr std::int32_t kAnalysisHop = 256;        // an analysis runs when hopCounter reaches it
inline constexpr std::int32_t kBandCount = 50;
inline constexpr double kMaxLearnedCutDb = -18.0;        // deepest learned cut after scaling
inline constexpr std::int32_t kAutoLearnSeconds = 10;
// How long the transport must stay stopped before "From Play to Stop" takes it as the user's stop.
// Ardour reports "not playing" for about 60 ms while it locates during playback (Home, a click on
// the timeline); this leaves room for locates that take several times as long in heavy sessions.
inline constexpr double kStopSettleSeconds = 0.5;
inline constexpr double kSwitchFadeSeconds = 0.005;      // crossfade of "Bypass" and "Delta"
inline constexpr std::int32_t kLogicTailSamples = 0xffffff;
inline constexpr std::int32_t kPeakFinderHarmonicCount = 60;
inline constexpr std::int32_t kSpectrumPointCount = 256;  // points of a spectrum frame and the cut curve

}  // namespace vardel
