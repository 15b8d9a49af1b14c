/*
 * Adapts each cookbook class to the matching vardel design. Its parameters pass in index order:
 * sample rate, frequency, then the Q, gain, bandwidth or slope its Layout lists. The result fills
 * the cascade's single stage, and the bell class BandShelf uses the peak design.
 */
#include "dsp/cookbook_designs.h"

#include "dsp/biquad_designs.h"

// Each cookbook class hands its parameter array, in its own index order, to one of our designs.
namespace Dsp::RBJ::Design {
namespace {

using ThreeParameterDesign = void (*)(Biquad&, double, double, double) noexcept;
using FourParameterDesign = void (*)(Biquad&, double, double, double, double) noexcept;

// The overload is picked by the design's arity. count becomes 1, the classes' kMaxStages, once
// stage 0 is written.
void Run(ThreeParameterDesign design, const Params& p, Cascade<1>& out) noexcept {
  design(out.stages[0], p[0], p[1], p[2]);
  out.count = 1;
}

void Run(FourParameterDesign design, const Params& p, Cascade<1>& out) noexcept {
  design(out.stages[0], p[0], p[1], p[2], p[3]);
  out.count = 1;
}

}  // namespace

void LowPass::design(const Params& p, Cascade<1>& out) noexcept { Run(vardel::DesignLowPassBiquad, p, out); }
void HighPass::design(const Params& p, Cascade<1>& out) noexcept { Run(vardel::DesignHighPassBiquad, p, out); }
void BandShelf::design(const Params& p, Cascade<1>& out) noexcept { Run(vardel::DesignPeakBiquad, p, out); }
void LowShelf::design(const Params& p, Cascade<1>& out) noexcept { Run(vardel::DesignLowShelfBiquad, p, out); }
void HighShelf::design(const Params& p, Cascade<1>& out) noexcept { Run(vardel::DesignHighShelfBiquad, p, out); }
void BandPass2::design(const Params& p, Cascade<1>& out) noexcept { Run(vardel::DesignBandPassBiquad, p, out); }
void BandStop::design(const Params& p, Cascade<1>& out) noexcept { Run(vardel::DesignBandStopBiquad, p, out); }
void AllPass::design(const Params& p, Cascade<1>& out) noexcept { Run(vardel::DesignAllPassBiquad, p, out); }

}  // namespace Dsp::RBJ::Design
