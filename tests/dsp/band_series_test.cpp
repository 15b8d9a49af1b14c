#include "dsp/band_series.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "allocation_guard.h"

namespace vardel {
namespace {

constexpr std::int32_t kRate = 48000;

// Two identical chains of bands: one runs band by band through FilterBlock (the reference), the
// other through FilterBandSeries. Settings and every mode are drawn from a seeded generator.
struct TwinChains {
  struct Mix {
    const char* name;
    unsigned seed;
    int bands;
    double plainShare;  // share of bands with no special mode (the fast path's candidates)
    bool butterworth;   // deep designs too, so runs overflow the gathered sections
    int channels;       // of every band without a special mode
  };

  explicit TwinChains(const Mix& mix) : rng(mix.seed) {
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < mix.bands; ++i) {
      Settings s;
      s.type = kPeak;
      if (mix.butterworth && unit(rng) < 0.5) s.type = unit(rng) < 0.5 ? kButterworthBandPass : kButterworthLowShelf;
      else if (unit(rng) < 0.15) s.type = kLowShelf;
      s.hz = static_cast<std::int32_t>(30 + unit(rng) * 18000);
      s.q = 0.3 + unit(rng) * 30;
      s.gain = -30 + unit(rng) * 36;
      s.enabled = unit(rng) > 0.1;
      s.channels = mix.channels;
      if (unit(rng) > mix.plainShare) {
        switch (static_cast<int>(unit(rng) * 7)) {
          case 0: s.muted = true; break;
          case 1: s.stereo = kMidOnly; break;
          case 2: s.stereo = kSideOnly; break;
          case 3: s.saturation = true; break;
          case 4: s.alternate = true; break;
          case 5: s.dynamic = true; break;
          default: s.channels = 1; break;
        }
      }
      settings.push_back(s);
    }
    // The dynamic mode draws random offsets when the filters are built: both chains draw the same.
    for (auto* chain : {&reference, &series}) {
      std::srand(mix.seed);
      for (const Settings& s : settings) chain->push_back(Make(s));
    }
    for (const auto& b : series) pointers.push_back(b.get());
  }

  struct Settings {
    BandFilterType type = kPeak;
    std::int32_t hz = 1000;
    double q = 1, gain = 0;
    bool enabled = true, muted = false, saturation = false, alternate = false, dynamic = false;
    BandStereoMode stereo = kBothChannels;
    int channels = 2;
  };

  static std::unique_ptr<eqBand> Make(const Settings& s) {
    auto b = std::make_unique<eqBand>();
    b->SetFilterType(s.type);
    b->RebuildForSampleRate(kRate);
    b->SetBandChannelCount(s.channels);
    b->SetBandFrequency(s.hz);
    b->SetBandQ(s.q);
    b->SetBandGain(s.gain);
    b->SetBandEnabled(s.enabled);
    b->SetMuted(s.muted);
    b->SetSaturation(s.saturation);
    b->SetUseAlternateSet(s.alternate);
    b->SetStereoMode(s.stereo);
    if (s.dynamic) b->SetDynamic(true);
    return b;
  }

  // Runs one block through both chains from the same noise and reports the first difference.
  ::testing::AssertionResult Block(std::int32_t frames, series_detail::Lanes lanes) {
    std::uniform_real_distribution<double> noise(-1, 1);
    std::vector<double> refL(static_cast<std::size_t>(frames)), refR(refL.size());
    for (std::size_t i = 0; i < refL.size(); ++i) {
      refL[i] = noise(rng);
      refR[i] = noise(rng);
    }
    std::vector<double> serL = refL, serR = refR;
    double* ref[2] = {refL.data(), refR.data()};
    double* ser[2] = {serL.data(), serR.data()};
    for (auto& b : reference) b->FilterBlock(ref, frames);
    std::size_t allocations = 0;
    {
      test::AllocationGuard guard;
      series_detail::FilterBandSeries(pointers.data(), pointers.size(), ser, frames, lanes);
      allocations = guard.Count();
    }
    if (allocations != 0) return ::testing::AssertionFailure() << allocations << " allocations";
    for (std::size_t i = 0; i < refL.size(); ++i) {
      // Same arithmetic in the same order: the outputs are the very same doubles.
      if (refL[i] != serL[i] || refR[i] != serR[i]) {
        return ::testing::AssertionFailure() << "frame " << i << " of " << frames << ": " << refL[i] << "/" << refR[i]
                                             << " vs " << serL[i] << "/" << serR[i];
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The same new gain on band i of both chains: that band glides from its next block on.
  void Regain(std::size_t i, double db) {
    reference[i]->SetBandGain(db);
    series[i]->SetBandGain(db);
  }

  std::mt19937 rng;
  std::vector<Settings> settings;
  std::vector<std::unique_ptr<eqBand>> reference, series;
  std::vector<eqBand*> pointers;
};

void PrintTo(const TwinChains::Mix& mix, std::ostream* os) { *os << mix.name << " (seed " << mix.seed << ")"; }

class BandSeries : public ::testing::TestWithParam<std::tuple<TwinChains::Mix, series_detail::Lanes>> {};

TEST_P(BandSeries, MatchesBandByBandFilteringSampleForSample) {
  const auto& [mix, lanes] = GetParam();
  if (lanes == series_detail::Lanes::kWidest && !series_detail::HaveWideLanes()) {
    GTEST_SKIP() << "this processor has no lanes wider than two";
  }
  std::printf("seed %u\n", mix.seed);
  TwinChains chains(mix);
  // Short blocks exercise the wavefront's ramps (fewer frames than sections in a wavefront),
  // long ones its steady middle; gain changes start glides, which end inside later blocks.
  const std::int32_t lengths[] = {512, 0, 1, 2, 3, 5, 700, 64, 1500, 2, 512, 333, 4096, 512};
  std::uniform_real_distribution<double> unit(0, 1);
  for (std::size_t block = 0; block < std::size(lengths); ++block) {
    if (block % 3 == 1) {
      for (std::size_t i = 0; i < chains.series.size(); ++i) {
        if (unit(chains.rng) < 0.3) chains.Regain(i, -24 * unit(chains.rng));
      }
    }
    ASSERT_TRUE(chains.Block(lengths[block], lanes)) << "block " << block;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, BandSeries,
    ::testing::Combine(::testing::Values(TwinChains::Mix{"FiftySettledBells", 20261212, 50, 1.0, false, 2},
                                         TwinChains::Mix{"BellsAmongEveryMode", 7, 50, 0.6, false, 2},
                                         TwinChains::Mix{"MonoBells", 5, 50, 0.9, false, 1},
                                         TwinChains::Mix{"FewerBandsThanAWavefront", 11, 3, 1.0, false, 2},
                                         TwinChains::Mix{"DeepDesignsOverflowTheGatheredRun", 42, 40, 0.9, true, 2}),
                       ::testing::Values(series_detail::Lanes::kTwo, series_detail::Lanes::kWidest)),
    [](const auto& mixInfo) {
      const bool wide = std::get<1>(mixInfo.param) == series_detail::Lanes::kWidest;
      return std::string(std::get<0>(mixInfo.param).name) + (wide ? "Wide" : "TwoLanes");
    });

}  // namespace
}  // namespace vardel
