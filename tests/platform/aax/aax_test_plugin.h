#pragma once
// A small plug-in for the AAX wrapper's tests: a percentage, a switch and a frequency, the raw
// parameter block as its state, and a log of what the wrapper calls.

#include <atomic>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "platform/aax/effect_parameters.h"
#include "platform/aax/four_char_code.h"
#include "platform/framework/plugin_base.h"

namespace vardel::aax::test {

inline PluginConfig AaxTestConfig() {
  PluginConfig config;
  config.paramCount = 3;
  config.channelLayouts = "1-1 2-2";
  config.uniqueId = static_cast<std::int32_t>(FourCharCode("gCUy"));
  config.hasEditor = true;
  config.editorWidth = 800;
  config.editorHeight = 600;
  return config;
}

class AaxTestPlugin : public PluginBase {
public:
  AaxTestPlugin() : PluginBase(AaxTestConfig(), InstanceInfo{}) {
    GetParam(0)->InitPercentage("Amount", 50.0, 0.0, 100.0);
    GetParam(1)->InitBool("Switch", false);
    GetParam(2)->InitFrequency("Limit", 20.0, 20.0, 1000.0, 0.1);
  }

  void HandleParamChange(std::int32_t idx, EParamSource source, std::int32_t offset) override {
    Log("change " + std::to_string(idx) + " " + std::to_string(source) + " " + std::to_string(offset));
  }
  void SendParamValueToPage(std::int32_t idx, bool normalised, double value) override {
    Log("page " + std::to_string(idx) + (normalised ? " normalised " : " plain ") + std::to_string(value));
  }
  void SendSpectrumFrame() override { Log("frame"); }
  void HandleEditorClosed() override { Log("closed"); }

  // Halves every connected channel, so that what passed through the plug-in can be told apart.
  void ProcessAudioBlock(double** inputs, double** outputs, std::int32_t frames) noexcept override {
    for (std::int32_t c = 0; c < NInChansConnected(); ++c) {
      for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] = 0.5 * inputs[c][i];
    }
    blocks.fetch_add(1);
    if (frames > largestBlock.load()) largestBlock.store(frames);
  }
  void ResetProcessing() override { resets.fetch_add(1); }

  std::atomic<int> blocks{0};
  std::atomic<int> resets{0};
  std::atomic<std::int32_t> largestBlock{0};

  std::vector<std::string> TakeCalls() {
    std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
  }

private:
  void Log(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  std::mutex mutex_;
  std::vector<std::string> calls_;
};

// The same plug-in with a view interface of its own, as the AAX deliverable's plug-in has.
class AaxTestPluginWithView final : public AaxTestPlugin, public AaxViewInterfaceProvider {
public:
  IPlugAAXView_Interface* GetAaxViewInterface() override { return &view; }
  IPlugAAXView_Interface view;
};

}  // namespace vardel::aax::test
