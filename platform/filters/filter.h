#pragma once
// A filter object as its owner sees it: a design's parameters, its response and its signal path.

#include <complex>

#include "platform/filters/params.h"

namespace Dsp {

class Biquad;
class DirectFormII;

class Filter {
public:
  Filter() = default;
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;
  virtual ~Filter() = default;

  virtual const char* getName() const noexcept = 0;
  virtual Kind getKind() const noexcept = 0;
  virtual int getNumParams() const noexcept = 0;
  virtual ParamInfo getParamInfo(int index) const noexcept = 0;
  // The design's defaults in its index order; unused entries 0.
  virtual Params getDefaultParams() const noexcept = 0;
  // The parameters last applied (the target of a glide).
  virtual const Params& getParams() const noexcept = 0;

  // Index of an identifier in this design, or -1.
  int findParamId(int id) const noexcept;

  // Stores the whole array and applies it.
  virtual void setParams(const Params& parameters) noexcept = 0;
  // Stores one value by identifier and applies the whole array; an unknown identifier is ignored.
  void setParamById(int id, double value) noexcept;

  // Response of the applied parameters at a frequency given as a fraction of the sample rate.
  virtual std::complex<double> response(double normalizedFrequency) const noexcept = 0;
  // Clears the signal state.
  virtual void reset() noexcept = 0;
  // Filters numSamples samples of every channel in place.
  virtual void process(int numSamples, double* const* channels) noexcept = 0;

  // Parameter smoothing: the glide length, the processed samples left in the current glide (0 when
  // settled) and where the glide stands.
  virtual int getTransitionSamples() const noexcept = 0;
  virtual int getRemainingTransition() const noexcept = 0;
  virtual const Params& getGlideParams() const noexcept = 0;
  // Ends a glide under way: the filter runs at its target parameters from the next sample on.
  virtual void settle() noexcept = 0;
  // For an owner that runs a glide itself (one design per sample for several filters that glide
  // alike): where the glide stands after it ran some samples, and how many are left. With none
  // left the glide ends at the target.
  virtual void setGlide(const Params& glide, int remaining) noexcept = 0;
  // The direct form II state of a one-channel, one-section filter whatever its glide, for such an
  // owner; null for any other filter.
  virtual DirectFormII* singleSectionState() noexcept { return nullptr; }

  // For an owner that runs many settled filters in one pass: the sections and the direct form II
  // state of a one-channel filter with no glide under way. Fills up to capacity entries and
  // returns how many there are, or -1 (glide under way, another state type, more channels or more
  // sections than capacity), in which case the owner must call process().
  virtual int steadySections(const Biquad** /*coefficients*/, DirectFormII** /*states*/, int /*capacity*/) noexcept {
    return -1;
  }
};

}  // namespace Dsp
