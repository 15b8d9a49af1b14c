#include "aax/vardel_orvanthe_aax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../plugin/resonant_noise.h"
#include "../plugin/settings_sandbox.h"
#include "../support/one_cut_state.h"
#include "aax/create_functions.h"
#include "aax/describe_effect.h"
#include "allocation_guard.h"
#include "platform/aax/editor_glue.h"
#include "platform/aax/recording_collection.h"
#include "platform/aax/recording_view_container.h"
#include "plugin/parameters.h"
#include "plugin/vardel_orvanthe.h"

namespace vardel {
namespace {

constexpr aax::AAX_CTypeID kChunkId = aax::FourCharCode("gCUy");

// The state document inside a chunk's data (int32 length, then the text).
nlohmann::json DocumentOf(const std::vector<std::uint8_t>& data) {
  std::int32_t length = 0;
  EXPECT_GE(data.size(), 4u);
  std::memcpy(&length, data.data(), 4);
  EXPECT_EQ(static_cast<std::size_t>(length) + 4, data.size());
  return nlohmann::json::parse(data.begin() + 4, data.end());
}

class AaxPluginTest : public ::testing::Test {
protected:
  // The effect as a host gets it: through the create function the description registered.
  std::unique_ptr<aax::AaxEffectParameters> CreateThroughDescription() {
    aax::RecordingCollection collection;
    EXPECT_EQ(DescribeAaxEffect(&collection), aax::AAX_SUCCESS);
    const aax::AaxCreateProc create =
        collection.Descriptors().front()->ProcPtr(aax::kAAX_ProcPtrID_Create_EffectParameters);
    EXPECT_NE(create, nullptr);
    std::unique_ptr<aax::AAX_IACFUnknown> object(create ? create() : nullptr);
    auto* effect = dynamic_cast<aax::AaxEffectParameters*>(object.get());
    EXPECT_NE(effect, nullptr);
    if (effect) object.release();
    return std::unique_ptr<aax::AaxEffectParameters>(effect);
  }

  test::SettingsSandbox sandbox;
};

TEST_F(AaxPluginTest, TheDescriptionsCreateFunctionMakesTheAaxPluginClass) {
  auto effect = CreateThroughDescription();
  ASSERT_TRUE(effect);
  auto* plugin = dynamic_cast<VardelOrvantheAax*>(&effect->Plugin());
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->GetConfig().version, 65793);
  EXPECT_EQ(plugin->GetDeliverable().deliverable, Deliverable::kWindowsAax);
  EXPECT_EQ(plugin->GetDeliverable().idleTimerPeriodMs, 50);
  EXPECT_EQ(plugin->NPresets(), 14);
  EXPECT_EQ(plugin->GetPresetName(0), "Empty");

  // Its view interface lives with it and is what the editor glue attaches the host's view to.
  aax::IPlugAAXView_Interface* view = effect->GetAaxViewInterface();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view, plugin->GetAaxViewInterface());
  aax::RecordingViewContainer container;
  aax::AAX_CEffectGUI_IPLUG gui;
  gui.Initialize(effect.get());
  gui.CreateViewContents(&container, nullptr);
  EXPECT_EQ(view->GetViewContainer(), &container);
  EXPECT_EQ(gui.SetControlHighlightInfo(kParamEffectAmount, true, 0), aax::AAX_SUCCESS);
  gui.DeleteViewContents();
}

TEST_F(AaxPluginTest, TheOneChunkIsTheStateChunkAndSaysVersion111) {
  auto effect = CreateThroughDescription();
  ASSERT_TRUE(effect);
  std::uint32_t size = 0;
  ASSERT_EQ(effect->GetChunkSize(kChunkId, &size), aax::AAX_SUCCESS);
  aax::AAX_SPlugInChunk chunk;
  ASSERT_EQ(effect->GetChunk(kChunkId, &chunk), aax::AAX_SUCCESS);
  EXPECT_EQ(chunk.fData.size(), size);
  const nlohmann::json document = DocumentOf(chunk.fData);
  EXPECT_EQ(document["version"], "1.1.1");
  EXPECT_EQ(document["filters"].size(), 50u);
  EXPECT_EQ(document["params"][0]["name"], "Effect amount");
}

// The saved state of one deliverable restores in the other: the version is written, never read.
TEST_F(AaxPluginTest, StatesCrossBetweenTheAaxAndTheVst3Deliverables) {
  auto effect = CreateThroughDescription();
  ASSERT_TRUE(effect);
  auto vst3 = NewPluginInstance(InstanceInfo{});
  IByteChunk vst3State;
  vst3->GetParam(kParamEffectAmount)->Set(80.3125);
  vst3->GetParam(kParamLowerLimit)->Set(40.0);
  ASSERT_TRUE(vst3->WriteStateChunk(vst3State));
  EXPECT_EQ(DocumentOf({vst3State.GetData(), vst3State.GetData() + vst3State.Size()})["version"],
            BuildDeliverableConfig().versionText);

  aax::AAX_SPlugInChunk chunk;
  chunk.fChunkID = kChunkId;
  chunk.fData.assign(vst3State.GetData(), vst3State.GetData() + vst3State.Size());
  ASSERT_EQ(effect->SetChunk(kChunkId, &chunk), aax::AAX_SUCCESS);
  EXPECT_EQ(effect->Plugin().GetParam(kParamEffectAmount)->Value(), 80.3125);
  EXPECT_EQ(effect->Plugin().GetParam(kParamLowerLimit)->Value(), 40.0);
  // The host's own parameters follow the state, as normalised values.
  EXPECT_DOUBLE_EQ(effect->HostParameterValue(kParamEffectAmount), 0.803125);
  EXPECT_DOUBLE_EQ(effect->HostParameterValue(kParamLowerLimit),
                   effect->Plugin().GetParam(kParamLowerLimit)->GetNormalized());

  effect->Plugin().GetParam(kParamUpperLimit)->Set(4000.0);
  ASSERT_EQ(effect->GetChunk(kChunkId, &chunk), aax::AAX_SUCCESS);
  IByteChunk aaxState;
  aaxState.PutBytes(chunk.fData.data(), static_cast<std::int32_t>(chunk.fData.size()));
  EXPECT_EQ(vst3->ReadStateChunk(aaxState, 0), aaxState.Size());
  EXPECT_EQ(vst3->GetParam(kParamUpperLimit)->Value(), 4000.0);
}

// The framework's comparison reads the chunk as raw parameter doubles, so the state chunk's length
// and text never match the current values.
TEST_F(AaxPluginTest, CompareOfAFreshChunkReportsADifference) {
  auto effect = CreateThroughDescription();
  ASSERT_TRUE(effect);
  aax::AAX_SPlugInChunk chunk;
  ASSERT_EQ(effect->GetChunk(kChunkId, &chunk), aax::AAX_SUCCESS);
  bool equal = true;
  EXPECT_EQ(effect->CompareActiveChunk(&chunk, &equal), aax::AAX_SUCCESS);
  EXPECT_FALSE(equal);
}

TEST_F(AaxPluginTest, HostAutomationReachesThePlugin) {
  auto effect = CreateThroughDescription();
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->UpdateParameterNormalizedValue(kParamBypass, 0.6), aax::AAX_SUCCESS);
  EXPECT_EQ(effect->Plugin().GetParam(kParamBypass)->Value(), 1.0);
  EXPECT_EQ(effect->UpdateParameterNormalizedValue(kParamUpperLimit, 0.5), aax::AAX_SUCCESS);
  EXPECT_NEAR(effect->Plugin().GetParam(kParamUpperLimit)->Value(), 4472.14, 0.01);
  EXPECT_EQ(effect->UpdateParameterNormalizedValue(6, 0.5), aax::AAX_ERROR_INVALID_PARAMETER_ID);
  effect->OnIdleTick();
}

// While learning runs the bands leave the audio alone, so two seconds of a tone come out as they
// went in, through the float-to-double conversion and back.
TEST_F(AaxPluginTest, RendersTheHostsFloatAudioThroughThePlugin) {
  auto effect = CreateThroughDescription();
  ASSERT_TRUE(effect);
  effect->SetupProcessing(48000.0, 0);
  constexpr std::int32_t kFrames = 512;
  std::vector<float> left(kFrames);
  std::vector<float> right(kFrames);
  float* io[] = {left.data(), right.data()};
  for (std::int32_t block = 0; block < 2 * 48000 / kFrames; ++block) {
    std::vector<float> expected(kFrames);
    for (std::int32_t i = 0; i < kFrames; ++i) {
      const double t = (block * kFrames + i) / 48000.0;
      expected[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * t));
    }
    left = expected;
    right = expected;
    effect->RenderAudio(io, io, 2, kFrames, true, false);
    ASSERT_EQ(left, expected) << "block " << block;
    ASSERT_EQ(right, expected) << "block " << block;
  }
  EXPECT_EQ(effect->Plugin().GetBlockSize(), kFrames);
  EXPECT_EQ(effect->Plugin().NInChansConnected(), 2);
}

// A host that renders more than the prepared block size hears what the same audio gives in
// prepared-size renders: the filters run on through the slices, nothing is reset or allocated.
TEST_F(AaxPluginTest, ALongerRenderSoundsLikeTheSameAudioInPreparedSizeRenders) {
  constexpr std::int32_t kPrepared = 512;
  constexpr std::size_t kLonger = 2 * kPrepared + 476;
  auto longer = CreateThroughDescription();
  auto prepared = CreateThroughDescription();
  ASSERT_TRUE(longer && prepared);
  test::ResonantNoise learnFrom(48000.0, {1000.0, 3000.0, 7000.0}, 17);
  test::ResonantNoise listenTo(48000.0, {1000.0, 3000.0, 7000.0}, 71);

  // Both learn from the same audio in prepared-size renders, until the transport stops.
  std::vector<float> block(kPrepared);
  std::vector<float> copy(kPrepared);
  for (auto* effect : {longer.get(), prepared.get()}) {
    effect->SetupProcessing(48000.0, 0);
    ASSERT_EQ(effect->Plugin().GetBlockSize(), kPrepared);
    ASSERT_EQ(effect->UpdateParameterNormalizedValue(kParamLearnMode, 1.0), aax::AAX_SUCCESS);
  }
  const std::int32_t learnBlocks = 2 * 48000 / kPrepared;
  const auto stopBlocks = static_cast<std::int32_t>(std::ceil(kStopSettleSeconds * 48000 / kPrepared));
  for (std::int32_t b = 0; b < learnBlocks + stopBlocks; ++b) {
    for (float& x : block) x = static_cast<float>(learnFrom.Next());
    const bool playing = b < learnBlocks;
    for (auto* effect : {longer.get(), prepared.get()}) {
      copy = block;
      float* io[] = {copy.data(), copy.data()};
      effect->RenderAudio(io, io, 2, kPrepared, playing, false);
    }
  }

  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::vector<float> dry(kLonger);
    for (float& x : dry) x = static_cast<float>(listenTo.Next());
    std::vector<float> whole = dry;
    {
      float* io[] = {whole.data(), whole.data()};
      test::AllocationGuard guard;
      longer->RenderAudio(io, io, 2, static_cast<std::int32_t>(kLonger), false, false);
      EXPECT_EQ(guard.Count(), 0u);
    }
    std::vector<float> sliced = dry;
    for (std::size_t offset = 0; offset < kLonger; offset += kPrepared) {
      const std::size_t n = std::min<std::size_t>(kPrepared, kLonger - offset);
      float* io[] = {sliced.data() + offset, sliced.data() + offset};
      prepared->RenderAudio(io, io, 2, static_cast<std::int32_t>(n), false, false);
    }
    EXPECT_NE(whole, dry);  // the learned cuts act
    ASSERT_EQ(whole, sliced);
  }
  EXPECT_EQ(longer->Plugin().GetBlockSize(), kPrepared);
}

// "Auto" learns for about ten seconds of audio whatever render size the host uses: the AAX set-up
// prepares 512 frames (hosts announce none), and a shorter render counts as its share of a block.
TEST_F(AaxPluginTest, AutoLearnsForAboutTenSecondsAtEveryRenderSize) {
  auto learnedAfter = [&](std::int32_t frames) {
    auto effect = CreateThroughDescription();
    if (!effect) return 0.0;
    effect->SetupProcessing(48000.0, 0);
    auto& plugin = dynamic_cast<VardelOrvanthe&>(effect->Plugin());
    test::ResonantNoise source(48000.0, {1000.0, 3000.0, 7000.0}, 23);
    std::vector<float> block(static_cast<std::size_t>(frames));
    float* io[] = {block.data(), block.data()};
    const std::int64_t check = 4800 / frames + 1;  // about every 0.1 s
    for (std::int64_t r = 1; r * frames < 48000 * 20; ++r) {
      for (float& x : block) x = static_cast<float>(source.Next());
      effect->RenderAudio(io, io, 2, frames, true, false);
      if (r % check == 0 && plugin.TakeLearnedStateSnapshot().learningComplete) {
        return static_cast<double>(r * frames) / 48000.0;
      }
    }
    return 0.0;
  };
  const double prepared = learnedAfter(512);
  std::printf("\"Auto\" learned for %.2f s in 512-frame renders\n", prepared);
  EXPECT_GT(prepared, 10.0);
  EXPECT_LT(prepared, 11.0);
  for (const std::int32_t frames : {32, 64, 100, 256}) {
    SCOPED_TRACE(frames);
    const double seconds = learnedAfter(frames);
    std::printf("\"Auto\" learned for %.2f s in %d-frame renders\n", seconds, frames);
    EXPECT_NEAR(seconds, prepared, 0.25);
  }
}

// The host's master bypass sounds exactly as "Bypass" does: a 5 ms fade both ways under a deep
// cut, then the input untouched, and on release the cut whole again from clean state.
TEST_F(AaxPluginTest, TheMasterBypassFadesAsBypassDoes) {
  const std::string text = test::OneCutStateText(738.0, 8.0, -18.0);
  aax::AAX_SPlugInChunk chunk;
  chunk.fChunkID = kChunkId;
  // The chunk's data: the text's length (32 bits, little-endian), then the text.
  for (int shift = 0; shift < 32; shift += 8) chunk.fData.push_back(static_cast<std::uint8_t>(text.size() >> shift));
  chunk.fData.insert(chunk.fData.end(), text.begin(), text.end());
  constexpr std::size_t kFade = 240;

  for (const std::int32_t frames : {64, 100, 512}) {
    SCOPED_TRACE(frames);
    auto byHost = CreateThroughDescription();
    auto byOwn = CreateThroughDescription();
    ASSERT_TRUE(byHost && byOwn);
    for (auto* effect : {byHost.get(), byOwn.get()}) {
      ASSERT_EQ(effect->SetChunk(kChunkId, &chunk), aax::AAX_SUCCESS);
      effect->SetupProcessing(48000.0, 0);
    }
    const auto n = static_cast<std::size_t>(frames);
    const std::size_t onBlock = 9600 / n, offBlock = 2 * onBlock, endBlock = 3 * onBlock;
    std::vector<float> input, hostOut, ownOut;
    std::vector<float> a(n), b(n);
    bool masterBypass = false;
    for (std::size_t block = 0; block < endBlock; ++block) {
      if (block == onBlock || block == offBlock) {
        masterBypass = block == onBlock;
        byOwn->UpdateParameterNormalizedValue(kParamBypass, masterBypass ? 1.0 : 0.0);
      }
      for (std::size_t i = 0; i < n; ++i) {
        a[i] = b[i] = static_cast<float>(
            0.5 * std::sin(2 * std::numbers::pi * 738.0 * static_cast<double>(block * n + i) / 48000.0));
      }
      input.insert(input.end(), a.begin(), a.end());
      float* hostIo[] = {a.data()};
      float* ownIo[] = {b.data()};
      byHost->RenderAudio(hostIo, hostIo, 1, frames, true, masterBypass);
      byOwn->RenderAudio(ownIo, ownIo, 1, frames, true, false);
      hostOut.insert(hostOut.end(), a.begin(), a.end());
      ownOut.insert(ownOut.end(), b.begin(), b.end());
    }
    const std::size_t on = onBlock * n, off = offBlock * n;
    const auto parted = std::mismatch(hostOut.begin(), hostOut.end(), ownOut.begin());
    EXPECT_EQ(parted.first, hostOut.end()) << "they part at frame " << (parted.first - hostOut.begin());
    // Cut before the switch, the input itself once the fade has ended.
    float cutPeak = 0.0f;
    for (std::size_t i = on - n; i < on; ++i) cutPeak = std::max(cutPeak, std::abs(hostOut[i]));
    EXPECT_LT(cutPeak, 0.2f);
    for (std::size_t i = on + kFade; i < off; ++i) ASSERT_EQ(hostOut[i], input[i]) << "frame " << i;
  }
}

}  // namespace
}  // namespace vardel
