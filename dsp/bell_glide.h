#pragma once
// A bell (the kPeak design) gliding toward new settings, run for all of a band's channels at once.
//
// A gliding filter designs its coefficients once per processed sample. A band's channels glide
// alike, so one design serves them all; while only the gain moves (the usual case: "Effect amount"
// turned, a band leaving or entering the limits) the terms of frequency and bandwidth stay put and
// are computed once per call, and the amplitude 10^(gain / 40), whose exponent moves by the same
// step every sample, is stepped by a constant factor instead of a power per sample. The glide's
// shape is unchanged: the same parameter path, one design per sample, equal to the per-filter
// path within floating-point rounding.

#include "platform/filters/direct_form_ii.h"
#include "platform/filters/params.h"

namespace vardel {

// Filters steps samples of each channel in place through the bell as it glides. glide holds the
// design's parameters where the glide stands (sample rate, centre in hertz, gain in dB, bandwidth
// in octaves: the order of the library's band-shelf design) and moves by step before each sample,
// as the filter library's glide does; the centre does not glide. states holds one section state
// per channel. Allocates nothing.
void GlideBell(Dsp::Params& glide, const Dsp::Params& step, int steps, double* const* channels,
               Dsp::DirectFormII* const* states, std::size_t channelCount) noexcept;

}  // namespace vardel
