/*
 * Tests AaxEffectParameters as the bridge between an AAX host and a plug-in. It exposes the
 * plug-in's state as one chunk of parameter values and applies host parameter updates to the
 * plug-in at once, while queuing them for the editor page until the next idle tick. It also
 * forwards editor edits to the host's automation delegate and connects a plug-in's view to the
 * host's view container. The test plug-in logs the calls it receives, and TakeCalls returns and
 * clears them.
 */
#include "platform/aax/effect_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "aax_test_plugin.h"
#include "platform/aax/recording_view_container.h"

namespace vardel::aax {
namespace {

using test::AaxTestPlugin;
using test::AaxTestPluginWithView;
using Calls = std::vector<std::string>;

// The only chunk id the effect answers to; any other is refused.
constexpr AAX_CTypeID kChunkId = FourCharCode("gCUy");

class AaxEffectParametersTest : public ::testing::Test {
protected:
  AaxEffectParametersTest() {
    auto owned = std::make_unique<AaxTestPlugin>();
    plugin = owned.get();
    effect = std::make_unique<AaxEffectParameters>(std::move(owned));
  }

  // Packs the doubles byte for byte in native order, the layout the chunk tests expect.
  std::vector<std::uint8_t> Doubles(std::initializer_list<double> values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(double));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
  }

  AaxTestPlugin* plugin;
  std::unique_ptr<AaxEffectParameters> effect;
};

TEST_F(AaxEffectParametersTest, OneChunkAtIndexZero) {
  std::int32_t count = 0;
  EXPECT_EQ(effect->GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 1);

  AAX_CTypeID id = 1234;
  EXPECT_EQ(effect->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, kChunkId);
  // Out-of-range indices, negative ones included, fail and zero the id rather than leave the
  // caller's value.
  for (std::int32_t index : {1, -1, 7}) {
    id = 1234;
    EXPECT_EQ(effect->GetChunkIDFromIndex(index, &id), AAX_ERROR_INVALID_CHUNK_INDEX) << index;
    EXPECT_EQ(id, 0u);
  }
}

TEST_F(AaxEffectParametersTest, AnotherChunkIdIsRefusedAndAppliesNothing) {
  constexpr AAX_CTypeID kOther = FourCharCode("elsE");
  // Starting from 99 shows that a refused id clears the size.
  std::uint32_t size = 99;
  EXPECT_EQ(effect->GetChunkSize(kOther, &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(size, 0u);

  AAX_SPlugInChunk chunk;
  EXPECT_EQ(effect->GetChunk(kOther, &chunk), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_TRUE(chunk.fData.empty());

  chunk.fChunkID = kOther;
  chunk.fData = Doubles({10.0, 1.0, 500.0});
  plugin->TakeCalls();
  EXPECT_EQ(effect->SetChunk(kOther, &chunk), AAX_ERROR_INVALID_CHUNK_ID);
  // Parameter 0 keeps its starting 50 and no call reaches the plug-in.
  EXPECT_EQ(plugin->GetParam(0)->Value(), 50.0);
  EXPECT_TRUE(plugin->TakeCalls().empty());

  bool equal = false;
  // Comparing against a chunk with another id still succeeds and reports it equal.
  EXPECT_EQ(effect->CompareActiveChunk(&chunk, &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);
}

TEST_F(AaxEffectParametersTest, GetThenSetRestoresTheStateAndTellsHostSideAndPage) {
  plugin->GetParam(0)->Set(80.0);
  plugin->GetParam(2)->Set(100.0);
  std::uint32_t size = 0;
  ASSERT_EQ(effect->GetChunkSize(kChunkId, &size), AAX_SUCCESS);
  AAX_SPlugInChunk saved;
  ASSERT_EQ(effect->GetChunk(kChunkId, &saved), AAX_SUCCESS);
  EXPECT_EQ(saved.fChunkID, kChunkId);
  EXPECT_EQ(saved.fData.size(), size);
  // The chunk holds one double per parameter in index order, with plain values, so its size is 3 *
  // 8 = 24 bytes.
  EXPECT_EQ(saved.fData, Doubles({80.0, 0.0, 100.0}));

  plugin->GetParam(0)->Set(10.0);
  plugin->GetParam(1)->Set(1.0);
  plugin->TakeCalls();
  ASSERT_EQ(effect->SetChunk(kChunkId, &saved), AAX_SUCCESS);

  EXPECT_EQ(plugin->GetParam(0)->Value(), 80.0);
  EXPECT_EQ(plugin->GetParam(1)->Value(), 0.0);
  EXPECT_EQ(plugin->GetParam(2)->Value(), 100.0);
  // Plain 80 maps to normalized 0.8 on the host side.
  EXPECT_DOUBLE_EQ(effect->HostParameterValue(0), 0.8);
  EXPECT_DOUBLE_EQ(effect->HostParameterValue(2), plugin->GetParam(2)->GetNormalized());
  // The plug-in applied the state (its recall changes), then the page learned every value.
  const Calls calls = plugin->TakeCalls();
  // Six calls in all: the plug-in's change record opens the list, and the page updates follow,
  // with parameters 0 and 1 at positions 3 and 4.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0], "change 0 2 -1");
  EXPECT_EQ(calls[3], "page 0 normalised 0.800000");
  EXPECT_EQ(calls[4], "page 1 normalised 0.000000");
}

TEST_F(AaxEffectParametersTest, DamagedChunksAreAppliedAsTheReaderCanAndNeverReadPastTheirEnd) {
  // Lengths of 0, 3, 8 and 17 bytes cover empty, partial and trailing-partial doubles; each is
  // accepted without reading past its end.
  for (std::size_t length : {0u, 3u, 8u, 17u}) {
    AAX_SPlugInChunk chunk;
    chunk.fChunkID = kChunkId;
    chunk.fData.assign(length, 0x40);
    EXPECT_EQ(effect->SetChunk(kChunkId, &chunk), AAX_SUCCESS) << length;
  }
  // Only a missing chunk is an error.
  EXPECT_EQ(effect->SetChunk(kChunkId, nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST_F(AaxEffectParametersTest, CompareReadsTheChunkAsParameterDoublesInSinglePrecision) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> data;
    bool equal;
  };
  // Values are compared as floats, so a 1e-9 difference vanishes while 0.01 does not. Doubles past
  // the parameter count are ignored, a chunk that is too short or empty is unequal, and NaN never
  // matches.
  const Case cases[] = {
      {"same values", Doubles({50.0, 0.0, 20.0}), true},
      {"below single precision", Doubles({50.0 + 1e-9, 0.0, 20.0}), true},
      {"one value differs", Doubles({50.0, 0.0, 20.01}), false},
      {"longer than the parameters", Doubles({50.0, 0.0, 20.0, 123.0}), true},
      {"shorter than the parameters", Doubles({50.0, 0.0}), false},
      {"empty", {}, false},
      {"not a number", Doubles({std::nan(""), 0.0, 20.0}), false},
  };
  for (const Case& c : cases) {
    AAX_SPlugInChunk chunk;
    chunk.fChunkID = kChunkId;
    chunk.fData = c.data;
    // Starting from the opposite answer proves the call writes its result.
    bool equal = !c.equal;
    EXPECT_EQ(effect->CompareActiveChunk(&chunk, &equal), AAX_SUCCESS) << c.what;
    EXPECT_EQ(equal, c.equal) << c.what;
  }
}

TEST_F(AaxEffectParametersTest, HostUpdatesReachThePluginAtOnceAndThePageAtTheNextTick) {
  plugin->TakeCalls();
  EXPECT_EQ(effect->UpdateParameterNormalizedValue(0, 0.25), AAX_SUCCESS);
  EXPECT_EQ(effect->UpdateParameterNormalizedValue(0, 0.75), AAX_SUCCESS);
  EXPECT_EQ(effect->UpdateParameterNormalizedValue(1, 0.6), AAX_SUCCESS);
  EXPECT_EQ(plugin->GetParam(0)->Value(), 75.0);
  EXPECT_EQ(plugin->GetParam(1)->Value(), 1.0);
  EXPECT_DOUBLE_EQ(effect->HostParameterValue(0), 0.75);
  // Every update reaches the plug-in as it happens, repeats included.
  EXPECT_EQ(plugin->TakeCalls(), (Calls{"change 0 1 -1", "change 0 1 -1", "change 1 1 -1"}));

  // Plain values, the last one per parameter, before the plug-in's own tick.
  effect->OnIdleTick();
  // The tick sends each changed parameter once with its latest plain value, then the plug-in's
  // frame; a second tick with nothing pending sends only the frame.
  EXPECT_EQ(plugin->TakeCalls(), (Calls{"page 0 plain 75.000000", "page 1 plain 1.000000", "frame"}));
  effect->OnIdleTick();
  EXPECT_EQ(plugin->TakeCalls(), Calls{"frame"});

  for (std::int32_t index : {-1, 3}) {
    // With three parameters, -1 and 3 are out of range; they change nothing, and the host value
    // read back for 3 is 0.
    EXPECT_EQ(effect->UpdateParameterNormalizedValue(index, 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
  }
  EXPECT_EQ(effect->HostParameterValue(3), 0.0);
  EXPECT_TRUE(plugin->TakeCalls().empty());
}

// Logs each automation call with its index and value and reports success.
class RecordingAutomation final : public AAX_IAutomationDelegate {
public:
  AAX_Result TouchParameter(std::int32_t idx) override { return Log("touch " + std::to_string(idx)); }
  AAX_Result PostSetValueRequest(std::int32_t idx, double value) override {
    return Log("set " + std::to_string(idx) + " " + std::to_string(value));
  }
  AAX_Result ReleaseParameter(std::int32_t idx) override { return Log("release " + std::to_string(idx)); }
  AAX_Result Log(std::string call) {
    calls.push_back(std::move(call));
    return AAX_SUCCESS;
  }
  Calls calls;
};

TEST_F(AaxEffectParametersTest, PageEditsGoToTheHostsAutomation) {
  RecordingAutomation automation;
  effect->SetAutomationDelegate(&automation);
  plugin->SetParameterValueFromEditor(0, 0.4);
  // An editor edit is wrapped in touch, set and release, and both the host value and the plug-in
  // follow it.
  EXPECT_EQ(automation.calls, (Calls{"touch 0", "set 0 0.400000", "release 0"}));
  EXPECT_DOUBLE_EQ(effect->HostParameterValue(0), 0.4);
  EXPECT_EQ(plugin->GetParam(0)->Value(), 40.0);

  effect->SetAutomationDelegate(nullptr);
  plugin->SetParameterValueFromEditor(1, 1.0);  // no host to tell: the plug-in still follows
  EXPECT_EQ(plugin->GetParam(1)->Value(), 1.0);
}

TEST_F(AaxEffectParametersTest, APluginWithoutViewInterfaceHasNone) {
  // The plain test plug-in has no view, so highlighting has nothing to reach.
  EXPECT_EQ(effect->GetAaxViewInterface(), nullptr);
  AAX_CEffectGUI_IPLUG gui;
  gui.Initialize(effect.get());
  EXPECT_EQ(gui.SetControlHighlightInfo(0, true, 0), AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST(AaxEffectParametersView, EditorSizeRequestsReachTheHostContainerOnlyWhenTheSizeChanges) {
  auto owned = std::make_unique<AaxTestPluginWithView>();
  AaxTestPluginWithView* plugin = owned.get();
  AaxEffectParameters effect(std::move(owned));
  ASSERT_EQ(effect.GetAaxViewInterface(), &plugin->view);

  RecordingViewContainer container;
  int nativeView = 0;
  AAX_CEffectGUI_IPLUG gui;
  gui.Initialize(&effect);
  gui.CreateViewContents(&container, &nativeView);
  EXPECT_EQ(effect.EditorNativeView(), &nativeView);
  EXPECT_EQ(gui.SetControlHighlightInfo(2, true, 3), AAX_SUCCESS);

  HostCallbacks* host = plugin->GetHostCallbacks();
  ASSERT_NE(host, nullptr);
  // The first size matches the editor's current size, so no request is sent; only a different size
  // reaches the container, and repeating it sends nothing more.
  EXPECT_TRUE(host->ResizeEditorView(800, 600));
  EXPECT_TRUE(container.requests.empty());
  EXPECT_TRUE(host->ResizeEditorView(912, 684));
  ASSERT_EQ(container.requests.size(), 1u);
  EXPECT_EQ(container.requests[0].horz, 912.0f);
  EXPECT_EQ(container.requests[0].vert, 684.0f);
  EXPECT_EQ(plugin->GetEditorWidth(), 912);
  EXPECT_EQ(plugin->GetEditorHeight(), 684);
  EXPECT_TRUE(host->ResizeEditorView(912, 684));
  EXPECT_EQ(container.requests.size(), 1u);

  gui.DeleteViewContents();
  // Deleting the view forgets the native view and closes the editor, whose last logged call is
  // "closed".
  EXPECT_EQ(effect.EditorNativeView(), nullptr);
  EXPECT_EQ(plugin->TakeCalls().back(), "closed");
  EXPECT_TRUE(host->ResizeEditorView(400, 300));  // no container any more: nothing to ask
  EXPECT_EQ(container.requests.size(), 1u);
}

}  // namespace
}  // namespace vardel::aax
