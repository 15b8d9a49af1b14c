#pragma once
// The framework's plug-in base seen through the wrapper's interface: parameters through IParam,
// processing through ProcessAudioBlock / ResetProcessing, state through the byte-chunk
// operations, presets through the framework's slots.

#include <memory>
#include <mutex>
#include <string>

#include "platform/framework/host_callbacks.h"
#include "platform/framework/plugin_base.h"
#include "platform/vst3/wrapped_plugin.h"

namespace vardel::vst3 {

class FrameworkPlugin final : public WrappedPlugin, private HostCallbacks {
public:
  explicit FrameworkPlugin(std::unique_ptr<PluginBase> plugin);
  ~FrameworkPlugin() override;

  int32_t ParameterCount() const override;
  ParameterDescription DescribeParameter(int32_t index) const override;
  double ParameterNormalised(int32_t index) const override;
  void ApplyHostChange(int32_t index, double normalised, int32_t sampleOffset) noexcept override;
  double ToPlain(int32_t index, double normalised) const override;
  double ToNormalised(int32_t index, double plain) const override;
  std::string DisplayText(int32_t index, double normalised) const override;
  std::optional<double> NormalisedFromText(int32_t index, std::string_view text) const override;

  void ConnectHostEdits(HostEdits* edits) override { edits_ = edits; }
  void SetHostName(std::string_view name) override { plugin_->SetHostName(name); }
  void SetTrackName(std::string_view name) override;
  std::string TrackName() const;

  void SetupProcessing(double sampleRate, int32_t maxBlockSize) override;
  void SetTransportPlaying(bool playing) noexcept override { plugin_->SetTransportPlaying(playing); }
  void ProcessBlock(double* const* inputs, double* const* outputs, int32_t connectedInputs,
                    int32_t frames) noexcept override;
  uint32_t TailSamples() const override;
  uint32_t LatencySamples() const override;

  bool WriteState(std::vector<uint8_t>& chunk) override;
  int32_t ReadState(const std::vector<uint8_t>& chunk, int32_t start) override;
  void OnStateRestored() override { plugin_->OnRestoreState(); }

  int32_t PresetCount() const override { return plugin_->NPresets(); }
  std::string PresetName(int32_t index) const override { return plugin_->GetPresetName(index); }
  bool RestorePreset(int32_t index) override { return plugin_->RestorePreset(index); }

  PluginBase& Plugin() { return *plugin_; }

private:
  void BeginParameterEdit(std::int32_t paramIdx) override;
  void PerformParameterEdit(std::int32_t paramIdx, double normalized) override;
  void EndParameterEdit(std::int32_t paramIdx) override;
  bool ResizeEditorView(std::int32_t, std::int32_t) override { return false; }  // no view yet

  std::unique_ptr<PluginBase> plugin_;
  HostEdits* edits_ = nullptr;
  mutable std::mutex trackNameMutex_;
  std::string trackName_;  // the host's name for the track, "" until it gives one
};

}  // namespace vardel::vst3
