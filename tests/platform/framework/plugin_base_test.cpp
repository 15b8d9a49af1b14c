/*
 * Checks the plug-in base one behaviour at a time. RecordingPlugin and RecordingHost turn each
 * override call into a string, so a test can compare the exact order and arguments of the calls
 * the base makes. The tests cover the facts a fresh instance reports and state chunks made of raw
 * parameter doubles. They also cover preset slots filled in order and restored by name or index,
 * the source each parameter change carries, host gestures, idle ticks and default pass-through
 * processing, plus the free helpers for channel layouts, versions and four-character codes. One
 * test wraps the audio-thread entry points in an allocation guard.
 */
#include "platform/framework/plugin_base.h"

#include <gtest/gtest.h>

#include "allocation_guard.h"

#include <string>
#include <vector>

namespace vardel {
namespace {

// Two parameters, a configurable number of preset slots and two channel layouts; the editor width
// given here is what GetEditorWidth reports before any resize.
PluginConfig TwoParamConfig(std::int32_t presets) {
  PluginConfig config;
  config.paramCount = 2;
  config.presetCount = presets;
  config.channelLayouts = "1-1 2-2";
  config.editorWidth = 800;
  config.editorHeight = 600;
  return config;
}

// Records every call the base makes into the plug-in, in order.
class RecordingPlugin : public PluginBase {
public:
  // Parameter 0 spans 0 to 100 with default 50, so a normalised 0.25 lands on 25.0 and a
  // normalised 0.9 corresponds to 90.
  explicit RecordingPlugin(std::int32_t presets = 3) : PluginBase(TwoParamConfig(presets), InstanceInfo{}) {
    GetParam(0)->InitPercentage("Amount", 50.0, 0.0, 100.0);
    GetParam(1)->InitBool("Switch", false);
  }
  void HandleParamChange(std::int32_t idx, EParamSource source, std::int32_t offset) override {
    calls.push_back("change " + std::to_string(idx) + " " + std::to_string(source) + " " + std::to_string(offset));
  }
  void HandleParamChangeForEditor(std::int32_t idx, EParamSource source) override {
    calls.push_back("editor " + std::to_string(idx) + " " + std::to_string(source));
  }
  void SendParamValueToPage(std::int32_t idx, bool normalised, double value) override {
    calls.push_back("page " + std::to_string(idx) + " " + std::to_string(normalised) + " " + std::to_string(value));
  }
  void SendSpectrumFrame() override { calls.push_back("frame"); }
  std::vector<std::string> calls;
};

// Records the gesture calls the base sends to the host; the resize request is always accepted.
class RecordingHost : public HostCallbacks {
public:
  void BeginParameterEdit(std::int32_t idx) override { calls.push_back("begin " + std::to_string(idx)); }
  void PerformParameterEdit(std::int32_t idx, double n) override {
    calls.push_back("perform " + std::to_string(idx) + " " + std::to_string(n));
  }
  void EndParameterEdit(std::int32_t idx) override { calls.push_back("end " + std::to_string(idx)); }
  bool ResizeEditorView(std::int32_t, std::int32_t) override { return true; }
  std::vector<std::string> calls;
};

// Builds the byte image the state writer is expected to produce, one double after another, so two
// values make 16 bytes.
IByteChunk Doubles(std::initializer_list<double> values) {
  IByteChunk chunk;
  for (double v : values) chunk.Put(v);
  return chunk;
}

// A fresh instance reports 48000 Hz, no block size, no connected channels and an unknown host, and
// GetParam returns nullptr for indexes past either end.
TEST(PluginBase, HostFactsStartAsBeforeAnySetUp) {
  RecordingPlugin plugin;
  EXPECT_EQ(plugin.GetSampleRate(), 48000.0);
  EXPECT_EQ(plugin.GetBlockSize(), 0);
  EXPECT_EQ(plugin.NInChansConnected(), 0);
  EXPECT_FALSE(plugin.IsTransportPlaying());
  EXPECT_EQ(plugin.GetTailSize(), 0);
  EXPECT_EQ(plugin.GetHost(), kHostUnknown);
  EXPECT_EQ(plugin.GetEditorWidth(), 800);
  EXPECT_EQ(plugin.NParams(), 2);
  EXPECT_EQ(plugin.GetParam(2), nullptr);
  EXPECT_EQ(plugin.GetParam(-1), nullptr);
}

TEST(PluginBase, HostAndTrackNames) {
  // Host detection ignores case and extra words, as the Logic pairs show; GetHostName returns the
  // given name unchanged even when the host stays unknown.
  const std::pair<const char*, EHost> table[] = {
      {"Logic Pro X", kHostLogic}, {"LOGIC", kHostLogic}, {"REAPER", kHostReaper}, {"Bitwig Studio", kHostBitwig},
      {"Some DAW", kHostUnknown}, {"", kHostUnknown}};
  for (auto [name, host] : table) {
    RecordingPlugin plugin;
    plugin.SetHostName(name);
    EXPECT_EQ(plugin.GetHost(), host) << name;
    EXPECT_EQ(plugin.GetHostName(), name);
  }
  RecordingPlugin plugin;
  EXPECT_EQ(plugin.GetTrackName(), "");
  plugin.SetTrackName("Lead Vox");
  EXPECT_EQ(plugin.GetTrackName(), "Lead Vox");
}

TEST(PluginBase, RawParameterBlockRoundTrips) {
  RecordingPlugin plugin;
  plugin.GetParam(0)->Set(12.25);
  plugin.GetParam(1)->Set(1.0);
  IByteChunk chunk;
  ASSERT_TRUE(plugin.WriteStateChunk(chunk));
  EXPECT_EQ(chunk, Doubles({12.25, 1.0}));

  RecordingPlugin other;
  // The returned position is the read offset after both doubles, 0 + 2 × 8 = 16, so a caller can
  // continue reading after the parameter block.
  EXPECT_EQ(other.ReadStateChunk(chunk, 0), 16);
  EXPECT_EQ(other.GetParam(0)->Value(), 12.25);
  EXPECT_EQ(other.GetParam(1)->Value(), 1.0);
  // The default reader runs the parameter reset with kChangeFromRecall.
  EXPECT_EQ(other.calls, (std::vector<std::string>{"change 0 2 -1", "editor 0 2", "change 1 2 -1", "editor 1 2"}));
}

// When the chunk runs out, the first parameter without data is set to 0.0 and every later
// parameter keeps its current value.
TEST(PluginBase, ShortRawBlockSetsTheFirstMissingParameterToZeroAndStops) {
  struct Case {
    IByteChunk chunk;
    std::int32_t start;
    double amount, toggle;
  };
  // Each case starts from Amount 77.0 and Switch 1.0, so an unchanged value shows that the reader
  // stopped before reaching it.
  const Case cases[] = {
      {IByteChunk{}, 0, 0.0, 1.0},                 // nothing at all: first parameter from 0.0
      {Doubles({30.0}), 0, 30.0, 0.0},             // second parameter from 0.0
      {Doubles({30.0, 0.6}), 0, 30.0, 1.0},        // stepped on the way in
      {Doubles({250.0, 0.0}), 0, 100.0, 0.0},      // limited on the way in
      {Doubles({30.0, 0.0}), -4, 77.0, 1.0},       // negative start sets nothing
  };
  for (const Case& c : cases) {
    RecordingPlugin plugin;
    plugin.GetParam(0)->Set(77.0);
    plugin.GetParam(1)->Set(1.0);
    plugin.UnserializeParams(c.chunk, c.start);
    EXPECT_EQ(plugin.GetParam(0)->Value(), c.amount) << "start " << c.start << " size " << c.chunk.Size();
    EXPECT_EQ(plugin.GetParam(1)->Value(), c.toggle) << "start " << c.start << " size " << c.chunk.Size();
  }
}

// Three slots: the default preset takes slot 0, and two named presets fill slots 1 and 2; after
// that both makers return false.
TEST(PluginBase, PresetMakersFillFreeSlotsInOrder) {
  RecordingPlugin plugin(3);
  plugin.GetParam(0)->Set(10.0);
  EXPECT_TRUE(plugin.MakeDefaultPreset());
  EXPECT_TRUE(plugin.MakePreset("Loud", 90, 1));
  EXPECT_TRUE(plugin.MakePreset("Soft", 12.5, 0));
  EXPECT_FALSE(plugin.MakePreset("No room", 1, 1));
  EXPECT_FALSE(plugin.MakeDefaultPreset());

  // The default preset is stored under the name "Empty", and an index past the last slot gives an
  // empty name.
  EXPECT_EQ(plugin.GetPresetName(0), "Empty");
  EXPECT_EQ(plugin.GetPresetName(1), "Loud");
  EXPECT_EQ(plugin.GetPresetName(2), "Soft");
  EXPECT_EQ(plugin.GetPresetName(3), "");
  // The default preset captures the live value set above (10.0), not the declared default of 50.
  EXPECT_EQ(plugin.GetPresetSlot(0).chunk, Doubles({10.0, 0.0}));  // the state writer's output
  EXPECT_EQ(plugin.GetPresetSlot(1).chunk, Doubles({90.0, 1.0}));
  EXPECT_TRUE(plugin.GetPresetSlot(2).initialized);
}

// A restore runs the change and editor callbacks for each parameter with source 2, then sends each
// value to the page normalised, so 90 on 0..100 becomes 0.9.
TEST(PluginBase, RestoringAPresetAppliesItAndTellsThePage) {
  RecordingPlugin plugin(3);
  plugin.MakeDefaultPreset();
  plugin.MakePreset("Loud", 90, 1);
  plugin.calls.clear();

  EXPECT_TRUE(plugin.RestorePreset("Loud"));
  EXPECT_EQ(plugin.GetCurrentPresetIdx(), 1);
  EXPECT_EQ(plugin.GetParam(0)->Value(), 90.0);
  EXPECT_EQ(plugin.calls, (std::vector<std::string>{"change 0 2 -1", "editor 0 2", "change 1 2 -1", "editor 1 2",
                                                    "page 0 1 0.900000", "page 1 1 1.000000"}));

  // An unknown name and an index past the three slots both fail.
  EXPECT_FALSE(plugin.RestorePreset("Missing"));
  EXPECT_FALSE(plugin.RestorePreset(7));
  // An empty slot reads as nothing (result -1): the restore fails and the current slot stays.
  EXPECT_FALSE(plugin.RestorePreset(2));
  EXPECT_EQ(plugin.GetCurrentPresetIdx(), 1);
  EXPECT_TRUE(plugin.RestorePreset(0));
  EXPECT_EQ(plugin.GetCurrentPresetIdx(), 0);
}

// The edit to 33.0 is stored together with the Switch value left by Loud, and a call without a
// name keeps "Mine".
TEST(PluginBase, ModifyCurrentPresetStoresTheStateAndRenames) {
  RecordingPlugin plugin(2);
  plugin.MakeDefaultPreset();
  plugin.MakePreset("Loud", 90, 1);
  ASSERT_TRUE(plugin.RestorePreset(1));
  plugin.GetParam(0)->Set(33.0);
  plugin.ModifyCurrentPreset("Mine");
  EXPECT_EQ(plugin.GetPresetName(1), "Mine");
  EXPECT_EQ(plugin.GetPresetSlot(1).chunk, Doubles({33.0, 1.0}));
  plugin.ModifyCurrentPreset();
  EXPECT_EQ(plugin.GetPresetName(1), "Mine");
}

// The host value 0.6 on the boolean becomes 1.0 and is reported with source 1 and sample offset
// 17. The editor value 0.25 becomes 25.0 with source 3 and offset -1. Out-of-range indexes produce
// no call.
TEST(PluginBase, ChangesReachThePluginWithTheirSource) {
  RecordingPlugin plugin;
  RecordingHost host;
  plugin.SetHostCallbacks(&host);

  plugin.SetParameterValueFromHost(1, 0.6, 17);
  plugin.SetParameterValueFromHost(5, 1.0, 0);  // ignored
  plugin.SetParameterValueFromEditor(0, 0.25);
  plugin.SetParameterValueFromEditor(-1, 0.25);  // ignored
  EXPECT_EQ(plugin.GetParam(1)->Value(), 1.0);
  EXPECT_EQ(plugin.GetParam(0)->Value(), 25.0);
  EXPECT_EQ(plugin.calls, (std::vector<std::string>{"change 1 1 17", "change 0 3 -1"}));
  // An edit outside a gesture gets one of its own; inside one it is a plain edit.
  plugin.BeginInformHostOfParamChange(0);
  plugin.SetParameterValueFromEditor(0, 0.5);
  plugin.EndInformHostOfParamChange(0);
  // The first three entries come from the editor edit above, which the base wraps in its own
  // gesture. The last three come from the explicit begin, the plain perform and the explicit end.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"begin 0", "perform 0 0.250000", "end 0", "begin 0",
                                                  "perform 0 0.500000", "end 0"}));
}

// The guard is created after construction and channel setup, so only the 100 rounds of host sets,
// transport changes, processing and normalised reads are counted.
TEST(PluginBase, AudioThreadEntriesNeverAllocate) {
  class SilentPlugin : public PluginBase {
  public:
    SilentPlugin() : PluginBase(TwoParamConfig(1), InstanceInfo{}) {
      GetParam(0)->InitFrequency("Limit", 20.0, 20.0, 1000.0, 0.1);
      GetParam(1)->InitBool("Switch", false);
    }
  } plugin;
  plugin.SetChannelConnections(2, 2);
  double in0[64] = {}, in1[64] = {}, out0[64], out1[64];
  double* inputs[2] = {in0, in1};
  double* outputs[2] = {out0, out1};
  test::AllocationGuard guard;
  for (int i = 0; i < 100; ++i) {
    plugin.SetParameterValueFromHost(i % 2, i / 100.0, i % 64);
    plugin.SetTransportPlaying(i % 2 == 0);
    plugin.ProcessAudioBlock(inputs, outputs, 64);
    (void)plugin.GetParam(0)->GetNormalized();
  }
  EXPECT_EQ(guard.Count(), 0u);
}

// Declared defaults come back (50 and false as 0.0) without any override being called.
TEST(PluginBase, DefaultParamValuesOnlyResetsValues) {
  RecordingPlugin plugin;
  plugin.GetParam(0)->Set(3.0);
  plugin.GetParam(1)->Set(1.0);
  plugin.DefaultParamValues();
  EXPECT_EQ(plugin.GetParam(0)->Value(), 50.0);
  EXPECT_EQ(plugin.GetParam(1)->Value(), 0.0);
  EXPECT_TRUE(plugin.calls.empty());
}

// Each tick ends in SendSpectrumFrame, and after StopIdleTicks the third tick does nothing.
TEST(PluginBase, IdleTickEndsInTheSpectrumFrameUntilStopped) {
  RecordingPlugin plugin;
  plugin.OnIdleTick();
  plugin.OnIdleTick();
  plugin.StopIdleTicks();
  plugin.OnIdleTick();
  EXPECT_EQ(plugin.calls, (std::vector<std::string>{"frame", "frame"}));
}

// With one input and one output connected, in0 is copied to out0, and the second output keeps its
// 9.0 because it is not connected.
TEST(PluginBase, DefaultProcessingPassesConnectedChannelsThrough) {
  RecordingPlugin plugin;
  plugin.SetChannelConnections(1, 1);
  double in0[3] = {1, 2, 3}, in1[3] = {4, 5, 6}, out0[3] = {}, out1[3] = {9, 9, 9};
  double* inputs[2] = {in0, in1};
  double* outputs[2] = {out0, out1};
  plugin.ProcessAudioBlock(inputs, outputs, 3);
  EXPECT_EQ(out0[2], 3.0);
  EXPECT_EQ(out1[0], 9.0);
}

TEST(PluginConfig, ChannelLayoutsVersionsAndCodes) {
  const auto layouts = ParseChannelLayouts("1-1 2-2");
  ASSERT_EQ(layouts.size(), 2u);
  EXPECT_EQ(layouts[0].inputs, 1);
  EXPECT_EQ(layouts[1].outputs, 2);
  // Malformed tokens are dropped and parsing goes on, so only "2-2" survives.
  EXPECT_EQ(ParseChannelLayouts("  2-2  x-1 1- 3").size(), 1u);
  EXPECT_EQ(VersionText(0x10102), "1.1.2");
  EXPECT_EQ(VersionText(0x10101), "1.1.1");
  // FourCharCode is usable in a constant expression, so this check runs at compile time.
  static_assert(FourCharCode("gCUy") == 0x67435579);
}

}  // namespace
}  // namespace vardel
