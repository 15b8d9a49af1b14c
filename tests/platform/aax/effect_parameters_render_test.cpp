/*
 * Drives AaxEffectParameters' render path with a test plug-in that, as these tests expect, outputs
 * half of its input. SetupProcessing fixes the sample rate and a prepared block size, and resets
 * the plug-in when either changes. RenderAudio then passes audio through the plug-in in slices no
 * longer than that block, copies it straight through on master bypass, outputs silence before any
 * set-up and ignores renders with no frames. Renders within the prepared size are checked not to
 * allocate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "aax_test_plugin.h"
#include "allocation_guard.h"
#include "platform/aax/effect_parameters.h"

namespace vardel::aax {
namespace {

// Ownership of the plug-in moves into the effect, so a raw pointer is taken first to inspect its
// counters afterwards.
class AaxRender : public ::testing::Test {
protected:
  AaxRender() {
    auto owned = std::make_unique<test::AaxTestPlugin>();
    plugin = owned.get();
    effect = std::make_unique<AaxEffectParameters>(std::move(owned));
  }

  static std::vector<float> Sine(std::int32_t frames, double hz) {
    std::vector<float> samples(static_cast<std::size_t>(frames));
    // Sample positions are taken at 48 kHz whatever rate the effect was set up with; only the
    // shape of the signal matters.
    for (std::int32_t i = 0; i < frames; ++i) samples[i] = static_cast<float>(std::sin(2 * std::numbers::pi * hz * i / 48000.0));
    return samples;
  }

  test::AaxTestPlugin* plugin;
  std::unique_ptr<AaxEffectParameters> effect;
};

TEST_F(AaxRender, MonoAndStereoPassThroughThePluginInPlaceOrNot) {
  effect->SetupProcessing(48000.0, 64);
  for (std::int32_t channels : {1, 2}) {
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(std::to_string(channels) + (inPlace ? " in place" : " separate"));
      std::vector<std::vector<float>> in(channels, Sine(64, 997.0));
      // Outputs start at 9 so an untouched output cannot pass for a processed one.
      std::vector<std::vector<float>> out(channels, std::vector<float>(64, 9.0f));
      std::vector<const float*> inPtr;
      std::vector<float*> outPtr;
      for (std::int32_t c = 0; c < channels; ++c) {
        inPtr.push_back(in[c].data());
        // In place, each output pointer is the input buffer itself, and the result must still be
        // half the reference.
        outPtr.push_back(inPlace ? in[c].data() : out[c].data());
      }
      const std::vector<float> reference = Sine(64, 997.0);
      effect->RenderAudio(inPtr.data(), outPtr.data(), channels, 64, true, false);
      for (std::int32_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < reference.size(); ++i) ASSERT_FLOAT_EQ(outPtr[c][i], 0.5f * reference[i]);
      }
      EXPECT_EQ(plugin->NInChansConnected(), channels);
      EXPECT_TRUE(plugin->IsTransportPlaying());
    }
  }
}

TEST_F(AaxRender, MasterBypassPassesTheAudioWithoutCallingThePlugin) {
  effect->SetupProcessing(48000.0, 32);
  const std::vector<float> in = Sine(32, 440.0);
  std::vector<float> out(32, 0.0f);
  const float* inPtr[] = {in.data()};
  float* outPtr[] = {out.data()};
  // Transport stopped and master bypass on: the output must equal the input exactly and the
  // plug-in's block counter stays at zero.
  effect->RenderAudio(inPtr, outPtr, 1, 32, false, true);
  EXPECT_EQ(out, in);
  EXPECT_EQ(plugin->blocks.load(), 0);
}

// AAX hosts announce no block size: the set-up prepares one, and a longer render reaches the
// plug-in in slices of the prepared size, every sample where it belongs, without a reset.
TEST_F(AaxRender, LongerRendersReachThePluginInSlicesOfThePreparedSize) {
  // announced 0: the host announced nothing.
  struct Case {
    std::int32_t announced;
    std::int32_t frames;
    int slices;
  };
  // The cases take the unannounced size as 512, so 513 frames need two slices and 2027 need four.
  // With 64 announced, 200 frames need four slices, since 64 * 3 = 192 < 200.
  const Case cases[] = {{0, 100, 1}, {0, 512, 1}, {0, 513, 2}, {0, 2027, 4}, {64, 64, 1}, {64, 200, 4}, {64, 1, 1}};
  int resets = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frames << " frames, " << c.announced << " announced");
    const std::int32_t prepared = c.announced > 0 ? c.announced : AaxEffectParameters::kUnannouncedBlockSize;
    // The plug-in starts with block size 0, so the first set-up resets it; at the unchanged rate
    // of 44100, later set-ups reset only when the prepared size differs.
    if (prepared != plugin->GetBlockSize()) ++resets;
    effect->SetupProcessing(44100.0, c.announced);
    EXPECT_EQ(plugin->GetBlockSize(), prepared);
    EXPECT_EQ(plugin->resets.load(), resets);

    const std::vector<float> left = Sine(c.frames, 997.0);
    const std::vector<float> right = Sine(c.frames, 331.0);
    std::vector<float> outLeft(left.size(), 9.0f);
    std::vector<float> outRight(right.size(), 9.0f);
    const float* in[] = {left.data(), right.data()};
    float* out[] = {outLeft.data(), outRight.data()};
    const int blocksBefore = plugin->blocks.load();
    // Zeroing the largest slice seen lets each case check its own longest slice, which is the
    // frame count capped at the prepared size.
    plugin->largestBlock.store(0);

    effect->RenderAudio(in, out, 2, c.frames, true, false);
    EXPECT_EQ(plugin->blocks.load() - blocksBefore, c.slices);
    EXPECT_EQ(plugin->largestBlock.load(), std::min(c.frames, prepared));
    for (std::size_t i = 0; i < left.size(); ++i) {
      ASSERT_FLOAT_EQ(outLeft[i], 0.5f * left[i]) << "frame " << i;
      ASSERT_FLOAT_EQ(outRight[i], 0.5f * right[i]) << "frame " << i;
    }
    // Only a set-up resets or changes the block size.
    EXPECT_EQ(plugin->resets.load(), resets);
    EXPECT_EQ(plugin->GetBlockSize(), prepared);
  }
  effect->SetupProcessing(48000.0, 64);  // a new rate alone resets too
  EXPECT_EQ(plugin->resets.load(), resets + 1);
}

// A render without frames (or with a count no host means) reaches no one and touches nothing, even
// with no buffers behind its channel pointers.
TEST_F(AaxRender, RendersWithoutFramesDoNothing) {
  effect->SetupProcessing(48000.0, 64);
  std::vector<float> buffer(64, 0.25f);
  float* io[] = {buffer.data(), buffer.data()};
  // Null channel pointers must never be touched when there are no frames to render.
  float* none[] = {nullptr, nullptr};
  for (bool bypass : {false, true}) {
    for (std::int32_t frames : {0, -1, -64}) {
      SCOPED_TRACE(::testing::Message() << frames << (bypass ? " bypassed" : ""));
      effect->RenderAudio(io, io, 2, frames, true, bypass);
      effect->RenderAudio(none, none, 2, frames, true, bypass);
    }
  }
  EXPECT_EQ(plugin->blocks.load(), 0);
  // The single reset is the set-up's own; the transport flag and channel count keep their initial
  // values because no render got through.
  EXPECT_EQ(plugin->resets.load(), 1);
  EXPECT_FALSE(plugin->IsTransportPlaying());
  EXPECT_EQ(plugin->NInChansConnected(), 0);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](float x) { return x == 0.25f; }));
}

// A host that renders before any set-up gets silence: there is no prepared block to process in.
TEST(AaxRenderBeforeSetUp, GivesSilenceWithoutCallingThePlugin) {
  auto owned = std::make_unique<test::AaxTestPlugin>();
  test::AaxTestPlugin* plugin = owned.get();
  AaxEffectParameters effect(std::move(owned));
  std::vector<float> in(300, 0.25f);
  std::vector<float> out(300, 9.0f);
  const float* inPtr[] = {in.data()};
  float* outPtr[] = {out.data()};
  // The guard counts allocations made from here on, so silence before set-up must come without
  // allocating.
  vardel::test::AllocationGuard guard;
  effect.RenderAudio(inPtr, outPtr, 1, 300, true, false);
  EXPECT_EQ(guard.Count(), 0u);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
  EXPECT_EQ(plugin->blocks.load(), 0);
  EXPECT_EQ(plugin->resets.load(), 0);
  EXPECT_EQ(plugin->GetBlockSize(), 0);
}

TEST_F(AaxRender, RendersWithinTheBlockSizeNeverAllocate) {
  effect->SetupProcessing(48000.0, 128);
  std::vector<float> left = Sine(128, 100.0);
  std::vector<float> right = Sine(128, 200.0);
  float* io[] = {left.data(), right.data()};
  vardel::test::AllocationGuard guard;
  // Frame counts at or below the prepared 128, odd ones included, and a bypassed render must all
  // run without an allocation.
  for (std::int32_t frames : {128, 1, 17, 127}) effect->RenderAudio(io, io, 2, frames, true, false);
  effect->RenderAudio(io, io, 2, 128, true, true);
  EXPECT_EQ(guard.Count(), 0u);
}

TEST_F(AaxRender, ASetUpThatRunsOutOfMemoryKeepsTheBlockSizeTheBuffersHold) {
  effect->SetupProcessing(48000.0, 128);
  {
    // Injects an allocation failure into the set-up for 4096 frames; the effect must let bad_alloc
    // out and keep its earlier 128-frame state.
    vardel::test::AllocationFailure failure(1);
    EXPECT_THROW(effect->SetupProcessing(48000.0, 4096), std::bad_alloc);
    EXPECT_TRUE(failure.Triggered());
  }
  EXPECT_EQ(plugin->GetBlockSize(), 128);
  // A larger render then reaches the plug-in in slices of the 128 frames the buffers hold, and the
  // audio thread neither allocates nor resets for it.
  std::vector<float> buffer(4096, 0.25f);
  float* io[] = {buffer.data(), buffer.data()};
  {
    vardel::test::AllocationGuard guard;
    effect->RenderAudio(io, io, 2, 4096, false, false);
    effect->RenderAudio(io, io, 2, 4096, false, true);
    EXPECT_EQ(guard.Count(), 0u);
  }
  EXPECT_EQ(plugin->GetBlockSize(), 128);
  EXPECT_EQ(plugin->largestBlock.load(), 128);
  // Only the render without bypass reaches the plug-in, as 4096 / 128 = 32 slices. The bypassed
  // render copies straight through, so the buffer ends halved exactly once and the failed set-up
  // added no reset.
  EXPECT_EQ(plugin->blocks.load(), 4096 / 128);
  EXPECT_EQ(plugin->resets.load(), 1);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](float x) { return x == 0.25f * 0.5f; }));
}

}  // namespace
}  // namespace vardel::aax
