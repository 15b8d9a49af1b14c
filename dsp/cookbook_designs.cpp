// Binds the filter library's cookbook design classes to our biquad designs: each class hands
// its parameter array, in its own index order, to one design.

#include "dsp/biquad_designs.h"
#include "platform/filters/rbj.h"

namespace Dsp::RBJ::Design {

void LowPass::design(const Params& p, Cascade<1>& out) noexcept {
  vardel::DesignLowPassBiquad(out.stages[0], p[0], p[1], p[2]);
  out.count = 1;
}

void HighPass::design(const Params& p, Cascade<1>& out) noexcept {
  vardel::DesignHighPassBiquad(out.stages[0], p[0], p[1], p[2]);
  out.count = 1;
}

void BandShelf::design(const Params& p, Cascade<1>& out) noexcept {
  vardel::DesignPeakBiquad(out.stages[0], p[0], p[1], p[2], p[3]);
  out.count = 1;
}

void LowShelf::design(const Params& p, Cascade<1>& out) noexcept {
  vardel::DesignLowShelfBiquad(out.stages[0], p[0], p[1], p[2], p[3]);
  out.count = 1;
}

void HighShelf::design(const Params& p, Cascade<1>& out) noexcept {
  vardel::DesignHighShelfBiquad(out.stages[0], p[0], p[1], p[2], p[3]);
  out.count = 1;
}

void BandPass2::design(const Params& p, Cascade<1>& out) noexcept {
  vardel::DesignBandPassBiquad(out.stages[0], p[0], p[1], p[2]);
  out.count = 1;
}

void BandStop::design(const Params& p, Cascade<1>& out) noexcept {
  vardel::DesignBandStopBiquad(out.stages[0], p[0], p[1], p[2]);
  out.count = 1;
}

void AllPass::design(const Params& p, Cascade<1>& out) noexcept {
  vardel::DesignAllPassBiquad(out.stages[0], p[0], p[1], p[2]);
  out.count = 1;
}

}  // namespace Dsp::RBJ::Design
