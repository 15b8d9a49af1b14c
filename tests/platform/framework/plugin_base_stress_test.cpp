// Host, UI and audio threads reach the plug-in base at once; ThreadSanitizer checks that parameter
// values, preset slots, host facts and idle ticks are shared without data races.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/framework/plugin_base.h"

namespace vardel {
namespace {

// Four slots but the constructor fills three, so slot 3 stays empty while the host thread reads
// it.
PluginConfig StressConfig() {
  PluginConfig config;
  config.paramCount = 3;
  config.presetCount = 4;
  return config;
}

class QuietPlugin : public PluginBase {
public:
  QuietPlugin() : PluginBase(StressConfig(), InstanceInfo{}) {
    GetParam(0)->InitPercentage("Amount", 50.0);
    GetParam(1)->InitBool("Switch", false);
    GetParam(2)->InitFrequency("Limit", 20.0, 20.0, 1000.0, 0.1);
    MakeDefaultPreset();
    MakePreset("A", 10.0, 1, 100.0);
    MakePreset("B", 90.0, 0, 900.0);
  }
  void HandleParamChange(std::int32_t, EParamSource, std::int32_t) override { changes.fetch_add(1); }
  void SendSpectrumFrame() override { ticks.fetch_add(1); }
  std::atomic<int> changes{0};
  std::atomic<int> ticks{0};
};

TEST(PluginBaseStress, ThreadsShareValuesSlotsFactsAndTicks) {
  QuietPlugin plugin;
  constexpr int kRounds = 2000;
  std::atomic<bool> stop{false};

  std::thread audio([&] {
    double in[2][16] = {}, out[2][16] = {};
    double* inputs[2] = {in[0], in[1]};
    double* outputs[2] = {out[0], out[1]};
    for (int i = 0; i < kRounds; ++i) {
      // (i % 10) / 9.0 walks 0 to 1 in ten steps, cycling through parameters 0, 1 and 2 at a
      // sample offset inside the 16-sample block.
      plugin.SetParameterValueFromHost(i % 3, (i % 10) / 9.0, i % 16);
      plugin.SetTransportPlaying(i % 2 == 0);
      plugin.ProcessAudioBlock(inputs, outputs, 16);
      for (std::int32_t p = 0; p < plugin.NParams(); ++p) {
        const IParam& param = *plugin.GetParam(p);
        // Each value must stay within its parameter's range even while preset restores and state
        // reads run on the other threads.
        EXPECT_TRUE(param.Value() >= param.GetMin() && param.Value() <= param.GetMax());
      }
    }
  });
  std::thread ui([&] {
    for (int i = 0; i < kRounds; ++i) {
      plugin.SetParameterValueFromEditor(i % 3, 0.5);
      plugin.RestorePreset(i % 2 ? std::string_view("A") : std::string_view("B"));
      plugin.ModifyCurrentPreset(i % 7 == 0 ? "Mine" : "");
      plugin.OnIdleTick();
      (void)plugin.GetTrackName();
    }
  });
  std::thread host([&] {
    // The host loop runs until stop, which is set only after audio and UI have joined, so it
    // overlaps both for their whole run.
    for (int i = 0; !stop; ++i) {
      // i % 3 only picks the three filled slots, while GetPresetSlot below also reads the empty
      // slot 3.
      plugin.RestorePreset(i % 3);
      IByteChunk chunk;
      plugin.WriteStateChunk(chunk);
      plugin.ReadStateChunk(chunk, 0);
      (void)plugin.GetPresetSlot(i % 4);
      plugin.SetSampleRate(44100.0 + i % 2);
      plugin.SetBlockSize(64 << (i % 3));
      plugin.SetChannelConnections(1 + i % 2, 1 + i % 2);
      plugin.SetTrackName(i % 2 ? "Kick" : "Snare");
      (void)plugin.GetCurrentPresetIdx();
    }
  });
  audio.join();
  ui.join();
  stop = true;
  host.join();

  // A tick that is running when the timer stops finishes first; none runs afterwards.
  std::thread ticker([&] {
    for (int i = 0; i < kRounds; ++i) plugin.OnIdleTick();
  });
  // StopIdleTicks races the ticker thread; once it returns, the count read next must not grow.
  plugin.StopIdleTicks();
  const int ticksAtStop = plugin.ticks.load();
  ticker.join();
  EXPECT_EQ(plugin.ticks.load(), ticksAtStop);
  // Change callbacks must have fired at least once during the run.
  EXPECT_GT(plugin.changes.load(), 0);
}

}  // namespace
}  // namespace vardel
