#pragma once
// A two-parameter plug-in on the framework's base, for tests of the wrapper around it.

#include "platform/framework/plugin_base.h"

namespace vardel::vst3::test {

inline PluginConfig TinyConfig() {
  PluginConfig config;
  config.paramCount = 2;
  config.presetCount = 2;
  config.channelLayouts = "1-1 2-2";
  config.pluginName = "Tiny";
  return config;
}

// Doubles its input and remembers what the framework told it about the last block. Two presets:
// "Empty" (gain 1, not muted) and "Loud" (gain 3, muted).
class TinyPlugin final : public PluginBase {
public:
  TinyPlugin() : PluginBase(TinyConfig(), InstanceInfo{}) {
    GetParam(0)->InitDouble("Gain", 1.0, 0.0, 4.0, 0.01);
    GetParam(1)->InitBool("Mute", false);
    MakeDefaultPreset();
    MakePreset("Loud", 3.0, 1);
  }
  void ProcessAudioBlock(double** in, double** out, std::int32_t frames) noexcept override {
    connected = NInChansConnected();
    playing = IsTransportPlaying();
    for (int c = 0; c < connected; ++c)
      for (int i = 0; i < frames; ++i) out[c][i] = 2.0 * in[c][i];
  }
  void ResetProcessing() override {
    rate = GetSampleRate();
    block = GetBlockSize();
  }
  int connected = -1;
  bool playing = false;
  double rate = 0.0;
  int block = 0;
};

}  // namespace vardel::vst3::test
