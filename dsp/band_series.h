#pragma once
// Bands in series over one block, as fast as their arithmetic allows.
//
// A single biquad over a block is one long dependency chain per channel: each output waits for
// the one before it, so the processor idles between samples. Here runs of settled bands go
// through together: both channels of a section share one register (a one-channel band runs
// beside a silent stand-in), and eight sections run as a wavefront, the section after another
// working on the sample before, which gives the processor many independent chains; where it has
// AVX, two sections share a wider register. Every section still computes exactly what
// FilterBlock computes, in the same order, so the output is the same sample for sample. Bands
// that glide or use any special mode run through their own FilterBlock at their place in the
// series.
//
// Allocates nothing, takes no lock beyond what those FilterBlock calls take.

#include <cstddef>
#include <cstdint>

#include "dsp/eq_band.h"

namespace vardel {

// Filters the channels in place through the bands in order, as FilterBlock on each would.
// channels holds as many channels as the bands process (two for stereo bands).
void FilterBandSeries(eqBand* const* bands, std::size_t count, double* const* channels, std::int32_t frames) noexcept;

namespace series_detail {

// kTwo runs every section on the two-lane path any x86-64 has; kWidest uses wider registers
// where the processor has them. Both give the same output; tests run each.
enum class Lanes { kTwo, kWidest };
bool HaveWideLanes() noexcept;
void FilterBandSeries(eqBand* const* bands, std::size_t count, double* const* channels, std::int32_t frames,
                      Lanes lanes) noexcept;

}  // namespace series_detail

}  // namespace vardel
