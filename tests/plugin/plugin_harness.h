#pragma once
// Drives one VardelOrvanthe the way a host does: processing set up at a rate and block size, the
// channels connected, blocks of audio from a source, transport and parameters set between blocks.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "plugin/vardel_orvanthe.h"
#include "settings_sandbox.h"

namespace vardel::test {

class PluginHarness {
public:
  static constexpr int kMaxFrames = 4096;

  PluginHarness(double sampleRate, std::int32_t blockSize, std::int32_t channels = 2)
      : plugin(std::make_unique<VardelOrvanthe>(InstanceInfo{})) {
    plugin->SetChannelConnections(channels, channels);
    plugin->SetSampleRate(sampleRate);
    plugin->SetBlockSize(blockSize);
    plugin->ResetProcessing();
    for (auto* v : {&in[0], &in[1], &out[0], &out[1]}) v->assign(kMaxFrames, 0.0);
  }

  // Processes frames samples of in[] (both channels as given) into out[].
  void Process(int frames) {
    double* inputs[2] = {in[0].data(), in[1].data()};
    double* outputs[2] = {out[0].data(), out[1].data()};
    plugin->ProcessAudioBlock(inputs, outputs, frames);
  }

  // Fills channel 0 from next() and channel 1 with the same samples, then processes.
  void ProcessFrom(const std::function<double()>& next, int frames) {
    for (int i = 0; i < frames; ++i) in[0][static_cast<std::size_t>(i)] = in[1][static_cast<std::size_t>(i)] = next();
    Process(frames);
  }

  // A plain parameter value set the way a preset or the page sets it.
  void SetParam(std::int32_t index, double plain) {
    plugin->GetParam(index)->Set(plain);
    plugin->HandleParamChange(index, kChangeFromPage, -1);
  }

  LearnedStateSnapshot Snapshot() const { return plugin->TakeLearnedStateSnapshot(); }

  // Learns from next() in "From Play to Stop" for the given seconds, then stops the transport, so
  // that the bands are applied from the next block on. Leaves "Learn mode" as it found it.
  void LearnFrom(const std::function<double()>& next, double seconds, int frames) {
    const double mode = plugin->GetParam(kParamLearnMode)->Value();
    SetParam(kParamLearnMode, kLearnModeFromPlayToStop);
    plugin->SetTransportPlaying(true);
    const int blocks = static_cast<int>(seconds * plugin->GetSampleRate() / frames);
    for (int b = 0; b < blocks; ++b) ProcessFrom(next, frames);
    Stop(frames);
    SetParam(kParamLearnMode, mode);
  }

  // Stops the transport and processes silence, as a DAW's track gives while stopped, until the
  // stop has lasted long enough to end "From Play to Stop" learning (a second at most). next() is
  // not drawn from meanwhile.
  void Stop(int frames) {
    plugin->SetTransportPlaying(false);
    std::fill_n(in[0].begin(), frames, 0.0);
    std::fill_n(in[1].begin(), frames, 0.0);
    for (int done = 0; done < plugin->GetSampleRate() && !Snapshot().learningComplete; done += frames) Process(frames);
  }

  SettingsSandbox sandbox;  // before the plug-in, which reads its preferences when built
  std::unique_ptr<VardelOrvanthe> plugin;
  std::vector<double> in[2];
  std::vector<double> out[2];
};

}  // namespace vardel::test
