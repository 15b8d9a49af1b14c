#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "aax_test_plugin.h"
#include "allocation_guard.h"
#include "platform/aax/effect_parameters.h"

namespace vardel::aax {
namespace {

class AaxRender : public ::testing::Test {
protected:
  AaxRender() {
    auto owned = std::make_unique<test::AaxTestPlugin>();
    plugin = owned.get();
    effect = std::make_unique<AaxEffectParameters>(std::move(owned));
  }

  static std::vector<float> Sine(std::int32_t frames, double hz) {
    std::vector<float> samples(static_cast<std::size_t>(frames));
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
      std::vector<std::vector<float>> out(channels, std::vector<float>(64, 9.0f));
      std::vector<const float*> inPtr;
      std::vector<float*> outPtr;
      for (std::int32_t c = 0; c < channels; ++c) {
        inPtr.push_back(in[c].data());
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
  effect->RenderAudio(inPtr, outPtr, 1, 32, false, true);
  EXPECT_EQ(out, in);
  EXPECT_EQ(plugin->blocks.load(), 0);
}

// AAX hosts announce no block size; a render larger than the last one raises it and resets first.
TEST_F(AaxRender, ALargerRenderRaisesTheBlockSizeAndResetsOnce) {
  effect->SetupProcessing(44100.0, 0);
  EXPECT_EQ(plugin->resets.load(), 0);
  EXPECT_EQ(plugin->GetSampleRate(), 44100.0);

  std::vector<float> buffer(512, 0.25f);
  float* io[] = {buffer.data(), buffer.data()};
  effect->RenderAudio(io, io, 2, 256, false, false);
  EXPECT_EQ(plugin->GetBlockSize(), 256);
  EXPECT_EQ(plugin->resets.load(), 1);
  effect->RenderAudio(io, io, 2, 100, false, false);
  effect->RenderAudio(io, io, 2, 256, false, false);
  EXPECT_EQ(plugin->resets.load(), 1);
  effect->RenderAudio(io, io, 2, 512, false, false);
  EXPECT_EQ(plugin->GetBlockSize(), 512);
  EXPECT_EQ(plugin->resets.load(), 2);
  EXPECT_FLOAT_EQ(buffer[511], 0.25f * 0.5f);

  effect->RenderAudio(io, io, 2, 0, false, false);
  EXPECT_EQ(plugin->blocks.load(), 4);

  effect->SetupProcessing(44100.0, 512);  // nothing changed
  EXPECT_EQ(plugin->resets.load(), 2);
  effect->SetupProcessing(48000.0, 512);
  EXPECT_EQ(plugin->resets.load(), 3);
}

TEST_F(AaxRender, RendersWithinTheBlockSizeNeverAllocate) {
  effect->SetupProcessing(48000.0, 128);
  std::vector<float> left = Sine(128, 100.0);
  std::vector<float> right = Sine(128, 200.0);
  float* io[] = {left.data(), right.data()};
  vardel::test::AllocationGuard guard;
  for (std::int32_t frames : {128, 1, 17, 127}) effect->RenderAudio(io, io, 2, frames, true, false);
  effect->RenderAudio(io, io, 2, 128, true, true);
  EXPECT_EQ(guard.Count(), 0u);
}

TEST_F(AaxRender, ASetUpThatRunsOutOfMemoryKeepsTheBlockSizeTheBuffersHold) {
  effect->SetupProcessing(48000.0, 128);
  {
    vardel::test::AllocationFailure failure(1);
    EXPECT_THROW(effect->SetupProcessing(48000.0, 4096), std::bad_alloc);
    EXPECT_TRUE(failure.Triggered());
  }
  EXPECT_EQ(plugin->GetBlockSize(), 128);
  // A larger render then grows the buffers itself before the plug-in sees it.
  std::vector<float> buffer(4096, 0.25f);
  float* io[] = {buffer.data(), buffer.data()};
  effect->RenderAudio(io, io, 2, 4096, false, false);
  EXPECT_EQ(plugin->GetBlockSize(), 4096);
  EXPECT_FLOAT_EQ(buffer[4095], 0.25f * 0.5f);
}

}  // namespace
}  // namespace vardel::aax
