#include "dsp/bell_glide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "dsp/cookbook_designs.h"
#include "dsp/eq_band.h"
#include "platform/filters/smoothed_filter_design.h"

namespace vardel {
namespace {

using Bell = Dsp::SmoothedFilterDesign<Dsp::RBJ::Design::BandShelf, 1, Dsp::DirectFormII>;

// A stereo bell band against the filter library's own path: one bell filter per channel, each
// designing for itself at every sample of a glide (with a power per design), given the same
// settings at the same moments. Gains that move, a Q that moves with them, glides cut by block
// ends and glides shorter than a block: the band's output stays within rounding of theirs.
TEST(BellGlide, ABandGlidesAsOneBellFilterPerChannelDoes) {
  constexpr int kRate = 48000;
  constexpr std::int32_t kHz = 2345;
  const unsigned seed = 31;
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 0.3);

  eqBand band;
  band.SetFilterType(kPeak);
  band.RebuildForSampleRate(kRate);
  band.SetBandFrequency(kHz);
  band.SetBandQ(8.0);
  band.SetBandGain(-12.0);
  band.SetBandEnabled(true);

  const int t = BandTransitionSamples(kRate);
  Bell left(t), right(t);
  for (Bell* f : {&left, &right})
    f->setParams([&] {
      Dsp::Params p;
      p[0] = kRate, p[1] = kHz, p[2] = -12.0, p[3] = BandwidthOctavesFromQ(8.0);
      return p;
    }());

  struct Step {
    int frames;
    double gainDb;  // applied before the block when not NaN
    double q;       // likewise
  };
  const double none = std::nan("");
  const Step steps[] = {{512, none, none},  {512, -3.0, none},  {37, none, none},   {1000, -15.0, none},
                        {128, -14.0, none}, {128, -13.0, none}, {2000, none, none}, {300, none, 20.0},
                        {64, -18.0, 2.0},   {1440, none, none}, {3000, -0.5, none}, {1, -6.0, none},
                        {700, none, none}};
  double worst = 0.0, level = 0.0;
  for (const Step& s : steps) {
    if (!std::isnan(s.gainDb)) {
      band.SetBandGain(s.gainDb);
      for (Bell* f : {&left, &right}) f->setParamById(Dsp::idGain, s.gainDb);
    }
    if (!std::isnan(s.q)) {
      band.SetBandQ(s.q);
      for (Bell* f : {&left, &right}) f->setParamById(Dsp::idBandwidth, BandwidthOctavesFromQ(s.q));
    }
    std::vector<double> l(static_cast<std::size_t>(s.frames)), r(l.size());
    for (std::size_t i = 0; i < l.size(); ++i) {
      l[i] = noise(random);
      r[i] = 0.5 * l[i] + noise(random);
    }
    std::vector<double> l2 = l, r2 = r;
    double* channels[2] = {l.data(), r.data()};
    band.FilterBlock(channels, s.frames);
    double* one[1] = {l2.data()};
    left.process(s.frames, one);
    one[0] = r2.data();
    right.process(s.frames, one);
    for (std::size_t i = 0; i < l.size(); ++i) {
      worst = std::max({worst, std::fabs(l[i] - l2[i]), std::fabs(r[i] - r2[i])});
      level = std::max({level, std::fabs(l2[i]), std::fabs(r2[i])});
    }
    EXPECT_EQ(band.PrimaryFilter(kPeak, 0)->getRemainingTransition(), left.getRemainingTransition());
    EXPECT_EQ(band.PrimaryFilter(kPeak, 1)->getRemainingTransition(), right.getRemainingTransition());
  }
  std::printf("largest difference %.3g at a largest level of %.3g\n", worst, level);
  EXPECT_LE(worst, 1e-12 * level);
}

}  // namespace
}  // namespace vardel
