/*
 * Checks how HalfBandOversampler lays out its per-rate buffers and filter stages. For each of the
 * rates 2, 4, 8 and 16, the up and down buffers hold every channel end to end, with channel c
 * starting at c × rate × frames, and each channel gets one zeroed stage. The expectations tie the
 * third constructor argument to the up side's channel count and the fourth to the down side's.
 */
#include "dsp/half_band_oversampler.h"

#include <gtest/gtest.h>

#include <string>

namespace vardel {
namespace {

// Buffers and stages exist for all four rates whatever factor is set, so the tests walk the whole
// list.
constexpr int kRates[] = {2, 4, 8, 16};

TEST(HalfBandOversamplerTest, ThePluginsOversamplerIsSizedForTwoChannelsOf512Frames) {
  const HalfBandOversampler os(kOversampleNone, true, 2, 2);
  EXPECT_EQ(os.Factor(), kOversampleNone);
  EXPECT_EQ(os.OversamplingRate(), 1);
  for (int rate : kRates) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    const std::size_t size = static_cast<std::size_t>(rate) * 512 * 2;  // 2048, 4096, 8192, 16384
    ASSERT_EQ(os.UpBuffer(rate).size(), size);
    ASSERT_EQ(os.DownBuffer(rate).size(), size);
    ASSERT_EQ(os.UpChannelStarts(rate).size(), 2u);
    ASSERT_EQ(os.DownChannelStarts(rate).size(), 2u);
    EXPECT_EQ(os.UpChannelStarts(rate)[0], os.UpBuffer(rate).data());
    EXPECT_EQ(os.UpChannelStarts(rate)[1], os.UpBuffer(rate).data() + rate * 512);  // 1024 .. 8192
    EXPECT_EQ(os.DownChannelStarts(rate)[0], os.DownBuffer(rate).data());
    EXPECT_EQ(os.DownChannelStarts(rate)[1], os.DownBuffer(rate).data() + rate * 512);

    // One stage per channel and rate with that rate's coefficients and zeroed state.
    for (const auto* stages : {&os.UpStages(rate), &os.DownStages(rate)}) {
      ASSERT_EQ(stages->size(), 2u);
      for (const auto& stage : *stages) {
        EXPECT_EQ(stage->coefficients, HalfBandOversampler::StageCoefficients(rate));
        EXPECT_EQ(stage->state0, std::vector<double>(stage->coefficients.size(), 0.0));
        EXPECT_EQ(stage->state1, std::vector<double>(stage->coefficients.size(), 0.0));
      }
    }
  }
  // Each stage's state vectors are as long as its coefficient list, which shrinks as the rate
  // rises, from 12 at rate 2 to 2 at rate 16.
  EXPECT_EQ(HalfBandOversampler::StageCoefficients(2).size(), 12u);
  EXPECT_EQ(HalfBandOversampler::StageCoefficients(4).size(), 4u);
  EXPECT_EQ(HalfBandOversampler::StageCoefficients(8).size(), 3u);
  EXPECT_EQ(HalfBandOversampler::StageCoefficients(16).size(), 2u);
  EXPECT_EQ(HalfBandOversampler::StageCoefficients(2).front(), 0.036681502163648017);
  EXPECT_EQ(HalfBandOversampler::StageCoefficients(16).back(), 0.5309143535450456);
}

// With block processing off, the resize to 4096 frames still leaves one frame per channel: at rate
// 16 that is 16 × 2 up channels = 32 and 16 × 1 down channel = 16.
TEST(HalfBandOversamplerTest, WithoutBlockProcessingBuffersHoldOneFrame) {
  HalfBandOversampler os(kOversampleNone, false, 2, 1);
  os.ResizeOversamplerBuffers(4096);
  EXPECT_EQ(os.UpBuffer(16).size(), 32u);
  EXPECT_EQ(os.DownBuffer(16).size(), 16u);
  EXPECT_EQ(os.UpChannelStarts(16)[1], os.UpBuffer(16).data() + 16);
  EXPECT_EQ(os.UpBuffer(2).size(), 4u);
}

// The factor only selects the active rate, so the sizes for every rate stay at the 512-frame
// layout of one up and two down channels.
TEST(HalfBandOversamplerTest, FactorSetsTheRateAndSizesStayTheSame) {
  for (auto [factor, rate] : {std::pair{kOversample2x, 2}, {kOversample4x, 4}, {kOversample8x, 8}, {kOversample16x, 16}}) {
    const HalfBandOversampler os(factor, true, 1, 2);
    EXPECT_EQ(os.Factor(), factor);
    EXPECT_EQ(os.OversamplingRate(), rate);
    for (int r : kRates) {
      EXPECT_EQ(os.UpBuffer(r).size(), static_cast<std::size_t>(r) * 512);
      EXPECT_EQ(os.DownBuffer(r).size(), static_cast<std::size_t>(r) * 512 * 2);
    }
  }
}

// Resizing to 64 frames recomputes sizes and channel starts (8 × 64 × 2 = 1024 at rate 8, channel
// 1 at offset 512) and zeroes every stage's state.
TEST(HalfBandOversamplerTest, ResizingLaysOutAgainAndClearsState) {
  HalfBandOversampler os(kOversampleNone, true, 2, 2);
  os.UpStages(4)[1]->state0[2] = 0.5;  // as if a block had run through it
  os.ResizeOversamplerBuffers(64);
  EXPECT_EQ(os.UpBuffer(8).size(), 8u * 64 * 2);
  EXPECT_EQ(os.UpChannelStarts(8)[1], os.UpBuffer(8).data() + 8 * 64);
  EXPECT_EQ(os.UpStages(4)[1]->state0[2], 0.0);
}

}  // namespace
}  // namespace vardel
