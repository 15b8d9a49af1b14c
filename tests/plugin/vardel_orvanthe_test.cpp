/*
 * Tests what a newly built VardelOrvanthe instance offers: its fixed configuration, its parameter
 * defaults, its factory preset slots and how parameter changes reach its internal flags. They also
 * cover its pass-through audio while it learns, its preference file and the creation lock that
 * orders construction. Internal state is read through VardelOrvantheTestAccess. Audio tests drive
 * a PluginHarness at 48 kHz with 512-sample blocks. Tests that touch files use a SettingsSandbox,
 * whose Folder() is where the preference file is read and written.
 */
#include "plugin/vardel_orvanthe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "plugin/configuration.h"
#include "plugin/parameters.h"
#include "plugin_harness.h"
#include "resonant_noise.h"
#include "settings_sandbox.h"
#include "vardel_orvanthe_test_access.h"

namespace vardel {
namespace {

using test::SettingsSandbox;

// Each test of this fixture gets its own SettingsSandbox, so a preference file written by one test
// is never seen by the next.
class NewInstance : public ::testing::Test {
protected:
  SettingsSandbox sandbox;
};

TEST_F(NewInstance, HasTheConfiguredIdentity) {
  auto plugin = NewPluginInstance(InstanceInfo{});
  const PluginConfig& config = plugin->GetConfig();
  EXPECT_EQ(config.paramCount, 6);
  EXPECT_EQ(config.presetCount, 14);
  EXPECT_EQ(config.channelLayouts, "1-1 2-2");
  EXPECT_EQ(config.pluginName, "VardelOrvanthe");
  EXPECT_EQ(config.productName, "VardelOrvanthe");
  EXPECT_EQ(config.makerName, "Vardel");
  // The version is compared with the build's own configuration rather than a literal, and its text
  // form with kPluginVersionText, so a version bump needs no change here.
  EXPECT_EQ(config.version, BuildDeliverableConfig().version);
  EXPECT_EQ(VersionText(config.version), kPluginVersionText);
  EXPECT_EQ(config.uniqueId, 0x67435579);
  EXPECT_EQ(config.makerId, FourCharCode("Vrdl"));
  EXPECT_EQ(config.latency, 0);
  EXPECT_FALSE(config.takesMidiInput || config.sendsMidiOutput || config.midiPolyphonicExpression);
  EXPECT_TRUE(config.stateChunks);
  EXPECT_EQ(config.pluginKind, PluginKind::kEffect);
  EXPECT_TRUE(config.hasEditor);
  EXPECT_EQ(config.editorWidth, 800);
  EXPECT_EQ(config.editorHeight, 600);
  EXPECT_EQ(config.minWidth, 266);
  EXPECT_EQ(config.maxWidth, 2400);
  EXPECT_EQ(config.minHeight, 200);
  EXPECT_EQ(config.maxHeight, 1800);
  EXPECT_FALSE(config.hostMayResize);
  // The bundle identifier is empty exactly when the build configuration turns reverse-DNS
  // identifiers off.
  EXPECT_EQ(config.bundleId.empty(), !BuildDeliverableConfig().reverseDnsIdentifiers);
  EXPECT_EQ(plugin->GetLatency(), 0);
  EXPECT_EQ(plugin->GetSampleRate(), 48000.0);
  EXPECT_EQ(plugin->GetBlockSize(), 0);
}

TEST_F(NewInstance, ParametersStartAtTheirDefaults) {
  auto plugin = NewPluginInstance(InstanceInfo{});
  struct Row {
    std::int32_t index;
    const char* name;
    IParam::EParamType type;
    double min, max, value, step;
    bool stepped;
    const char* label;
    const char* shown;
  };
  // Each row gives a parameter's range, default value, step and label, and "shown" is its display
  // text at that default.
  const Row rows[] = {
      {kParamEffectAmount, "Effect amount", IParam::kTypeDouble, 0, 100, 50, 1, false, "%", "50"},
      {kParamDelta, "Delta", IParam::kTypeBool, 0, 1, 0, 1, true, "", "off"},
      {kParamBypass, "Bypass", IParam::kTypeBool, 0, 1, 0, 1, true, "", "off"},
      {kParamLearnMode, "Learn mode", IParam::kTypeEnum, 0, 1, 0, 1, true, "", "Auto"},
      {kParamLowerLimit, "Lower Limit", IParam::kTypeDouble, 20, 1000, 20, 0.1, false, "Hz", "20.0"},
      {kParamUpperLimit, "Upper Limit", IParam::kTypeDouble, 1000, 20000, 20000, 0.1, false, "Hz", "20000.0"},
  };
  ASSERT_EQ(plugin->NParams(), 6);
  for (const Row& row : rows) {
    const IParam& param = *plugin->GetParam(row.index);
    SCOPED_TRACE(row.name);
    EXPECT_EQ(param.GetName(), row.name);
    EXPECT_EQ(param.Type(), row.type);
    EXPECT_EQ(param.GetMin(), row.min);
    EXPECT_EQ(param.GetMax(), row.max);
    EXPECT_EQ(param.Value(), row.value);
    EXPECT_DOUBLE_EQ(param.GetStep(), row.step);
    EXPECT_EQ(param.GetStepped(), row.stepped);
    EXPECT_EQ(param.GetLabel(), row.label);
    EXPECT_EQ(param.GetDisplay(), row.shown);
    EXPECT_TRUE(param.GetCanAutomate());
    EXPECT_TRUE(param.GetGroup().empty());
  }
  EXPECT_EQ(plugin->GetParam(kParamLowerLimit)->GetShape().DisplayType(), 1);
  EXPECT_EQ(plugin->GetParam(kParamEffectAmount)->GetShape().DisplayType(), 0);
  EXPECT_STREQ(plugin->GetParam(kParamLearnMode)->GetDisplayText(1), "From Play to Stop");
  // Default normalised values as a VST3 host sees them.
  const double normalised[] = {0.5, 0, 0, 0, 0, 1};
  // The normalised default is (value − min) / (max − min): Effect amount (50 − 0) / 100 = 0.5,
  // Lower Limit (20 − 20) / 980 = 0 and Upper Limit (20000 − 1000) / 19000 = 1.
  for (std::int32_t i = 0; i < 6; ++i) EXPECT_NEAR(plugin->GetParam(i)->GetDefaultNormalized(), normalised[i], 1e-12) << i;
}

// Neither "Delta" nor "Bypass" is on and no band filters yet: a new instance, which starts
// learning at once, passes its input through untouched.
TEST(NewInstanceProcessing, PassesItsInputUnchangedWhileItLearns) {
  test::PluginHarness h(48000.0, 512);
  test::ResonantNoise source(48000.0, {1230.0, 3370.0}, 5150);
  EXPECT_FALSE(h.Snapshot().learningComplete);
  for (int b = 0; b < 100; ++b) {
    h.ProcessFrom([&] { return source.Next(); }, 512);
    // std::equal compares the doubles exactly, so any change to the signal, however small, fails
    // the block; only the first 512 samples of each channel are compared.
    ASSERT_TRUE(std::equal(h.in[0].begin(), h.in[0].begin() + 512, h.out[0].begin())) << "block " << b;
    ASSERT_TRUE(std::equal(h.in[1].begin(), h.in[1].begin() + 512, h.out[1].begin())) << "block " << b;
  }
  const LearnedStateSnapshot s = h.Snapshot();
  EXPECT_FALSE(s.learningComplete);
  EXPECT_FALSE(s.filtersSetup);
  // Enabled bands while learning is still incomplete and filters are not set up show that
  // resonances are collected without yet being applied to the audio.
  EXPECT_TRUE(std::any_of(s.bands.begin(), s.bands.end(), [](const LearnedBand& b) { return b.enabled; }))
      << "the resonances are being learned";
}

// "From Play to Stop" ends learning when a playing transport stops; a new instance has heard no
// transport play, so blocks with the transport stopped keep it learning.
TEST(NewInstanceProcessing, FromPlayToStopWaitsForTheTransportToHavePlayed) {
  test::PluginHarness h(48000.0, 512);
  h.SetParam(kParamLearnMode, kLearnModeFromPlayToStop);
  test::ResonantNoise source(48000.0, {2000.0}, 77);
  for (int b = 0; b < 20; ++b) h.ProcessFrom([&] { return source.Next(); }, 512);
  EXPECT_FALSE(h.Snapshot().learningComplete);
  // One block with the transport playing, then the stop, is what ends learning in this mode; the
  // twenty stopped blocks before it must not.
  h.plugin->SetTransportPlaying(true);
  h.ProcessFrom([&] { return source.Next(); }, 512);
  h.Stop(512);
  EXPECT_TRUE(h.Snapshot().learningComplete);
}

TEST_F(NewInstance, ReadsTheColourPreference) {
  // The folder is made first so the preference file can be written before construction, when the
  // instance reads it.
  std::filesystem::create_directory(sandbox.Folder());
  SettingsSandbox::WriteFile(sandbox.Folder() / "preferences.json", R"({"dark":2})");
  auto plugin = NewPluginInstance(InstanceInfo{});
  EXPECT_EQ(VardelOrvantheTestAccess(*plugin).uiMode(), 2);
  // The whole file is rewritten with the new value, replacing the "dark" value the test wrote.
  plugin->WritePreferences(1);
  EXPECT_EQ(SettingsSandbox::ReadFile(sandbox.Folder() / "preferences.json"), R"({"dark":1})");
}

TEST_F(NewInstance, PreferenceWritesWaitForOtherSettingsFileWrites) {
  auto plugin = NewPluginInstance(InstanceInfo{});
  const auto file = sandbox.Folder() / "preferences.json";
  // Holding the plug-in's settings file lock on this thread makes the writer thread block before
  // it can touch the file.
  std::unique_lock presetSave(VardelOrvantheTestAccess(*plugin).settingsFileLock());
  std::thread writer([&] { plugin->WritePreferences(2); });
  // The pause gives the writer time to reach the lock. Until the lock is released, the file must
  // not exist, since the sandbox folder starts empty.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(std::filesystem::exists(file));
  presetSave.unlock();
  writer.join();
  EXPECT_EQ(SettingsSandbox::ReadFile(file), R"({"dark":2})");
}

// The factory presets typed out here rather than taken from the code's table, so that a changed
// value in the code shows.
struct ListedPreset {
  const char* name;
  double effectAmount, delta, bypass, learnMode, lowerLimit, upperLimit;
};
// The order matches preset slots 1 to 13; slot 0 is "Empty". The columns follow the parameter
// indices 0 to 5.
constexpr ListedPreset kListedFactoryPresets[] = {
    {"Bass Guitar", 80, 0, 0, 1, 50, 3000},
    {"Distorted Guitar", 40.3125, 0, 0, 1, 80, 10000},
    {"Drums Bus", 49.6875, 0, 0, 1, 20, 20000},
    {"Drums Kick", 80.3125, 0, 0, 0, 40, 4000},
    {"Drums Overheads", 80, 0, 0, 0, 100, 15000},
    {"Drums Room", 50, 0, 0, 0, 40, 15000},
    {"Drums Snare", 100, 0, 0, 0, 200, 10000},
    {"Drums Tom", 80.3125, 0, 0, 1, 40, 6000},
    {"Guitars Bus", 40.3125, 0, 0, 1, 100, 6000},
    {"Master Full Band", 30, 0, 0, 1, 20, 20000},
    {"Synth & Keyboards", 40, 0, 0, 1, 20, 20000},
    {"Vocal Bus", 50, 0, 0, 1, 200, 10000},
    {"Vocals", 69.6875, 0, 0, 1, 200, 10000},
};

TEST_F(NewInstance, HasFourteenPresetSlotsInOrder) {
  auto plugin = NewPluginInstance(InstanceInfo{});
  ASSERT_EQ(plugin->NPresets(), 14);
  EXPECT_EQ(plugin->GetPresetName(0), "Empty");
  EXPECT_TRUE(plugin->GetPresetSlot(0).initialized);
  IByteChunk fresh;
  plugin->WriteStateChunk(fresh);
  EXPECT_EQ(plugin->GetPresetSlot(0).chunk, fresh);  // slot 0 is the state chunk of construction time
  for (std::int32_t i = 0; i < 13; ++i) {
    const ListedPreset& row = kListedFactoryPresets[i];
    const PresetSlot slot = plugin->GetPresetSlot(i + 1);
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(slot.initialized);
    EXPECT_EQ(slot.name, row.name);
    // 48 bytes are six parameters stored as 8-byte doubles, so parameter p is read at byte offset
    // p × 8.
    ASSERT_EQ(slot.chunk.Size(), 48);
    const double expected[] = {row.effectAmount, row.delta, row.bypass, row.learnMode, row.lowerLimit, row.upperLimit};
    for (std::int32_t p = 0; p < 6; ++p) {
      double value = -1;
      slot.chunk.Get(&value, p * 8);
      EXPECT_EQ(value, expected[p]) << "parameter " << p;
    }
  }
  // Building the preset slots leaves the instance on slot 0.
  EXPECT_EQ(plugin->GetCurrentPresetIdx(), 0);
}

TEST_F(NewInstance, EachFactoryPresetRestoresItsListedValues) {
  auto plugin = NewPluginInstance(InstanceInfo{});
  for (const ListedPreset& row : kListedFactoryPresets) {
    SCOPED_TRACE(row.name);
    // Every parameter away from the preset's value first, so that each one is seen to change.
    const double away[] = {1, 1, 1, 1 - row.learnMode, 999, 1001};
    for (std::int32_t p = 0; p < 6; ++p) plugin->GetParam(p)->Set(away[p]);
    ASSERT_TRUE(plugin->RestorePreset(row.name));
    const double expected[] = {row.effectAmount, row.delta, row.bypass, row.learnMode, row.lowerLimit, row.upperLimit};
    for (std::int32_t p = 0; p < 6; ++p) EXPECT_EQ(plugin->GetParam(p)->Value(), expected[p]) << "parameter " << p;
  }
}

TEST_F(NewInstance, PageAndHostChangesSetTheFlags) {
  auto plugin = NewPluginInstance(InstanceInfo{});
  VardelOrvantheTestAccess state(*plugin);
  // The editor sends normalised values: 0.6 turns the boolean parameters on, and 0.4 later turns
  // Bypass off and sets its stored value to 0.
  plugin->SetParameterValueFromEditor(kParamDelta, 0.6);
  plugin->SetParameterValueFromEditor(kParamBypass, 0.6);
  plugin->SetParameterValueFromHost(kParamLearnMode, 1.0, 0);
  EXPECT_TRUE(state.deltaOn());
  EXPECT_TRUE(state.bypassOn());
  EXPECT_EQ(state.learnMode(), kLearnModeFromPlayToStop);
  plugin->SetParameterValueFromEditor(kParamBypass, 0.4);
  EXPECT_FALSE(state.bypassOn());
  EXPECT_EQ(plugin->GetParam(kParamBypass)->Value(), 0.0);
}

TEST(PluginCreation, InstancesAreConstructedOneAfterTheOther) {
  SettingsSandbox sandbox;
  // While another thread holds the creation lock, no construction can start.
  std::unique_lock held(PluginCreationLock());
  std::atomic<bool> created{false};
  std::thread creator([&] {
    auto plugin = NewPluginInstance(InstanceInfo{});
    created = true;
  });
  // After 100 ms the creator thread must still be blocked; the check relies on that pause being
  // long enough for it to reach the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(created);
  // The lock is recursive: its holder may create instances itself.
  EXPECT_NE(NewPluginInstance(InstanceInfo{}), nullptr);
  held.unlock();
  creator.join();
  EXPECT_TRUE(created);

  // Two threads at once both get complete instances.
  auto first = std::async(std::launch::async, [] { return NewPluginInstance(InstanceInfo{}); });
  auto second = std::async(std::launch::async, [] { return NewPluginInstance(InstanceInfo{}); });
  auto a = first.get();
  auto b = second.get();
  EXPECT_EQ(a->NPresets(), 14);
  EXPECT_EQ(b->GetPresetName(13), "Vocals");
}

}  // namespace
}  // namespace vardel
