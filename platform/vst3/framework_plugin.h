/*
 * Declares the adapter that presents a framework PluginBase as a WrappedPlugin and owns it through
 * plugin_. It inherits HostCallbacks privately, so only the wrapped plug-in, which is handed this
 * object in the constructor, reaches the edit and resize callbacks. The editor fields record which
 * web view is attached, which frame holds it and the thread it belongs to.
 */
#pragma once
// The framework's plug-in base seen through the wrapper's interface: parameters through IParam,
// processing through ProcessAudioBlock / ResetProcessing, state through the byte-chunk
// operations, presets through the framework's slots.

#include <memory>
#include <string>
#include <thread>

#include "platform/framework/host_callbacks.h"
#include "platform/framework/plugin_base.h"
#include "platform/framework/web_view_editor_delegate.h"
#include "platform/vst3/wrapped_plugin.h"

namespace vardel::vst3 {

class FrameworkPlugin final : public WrappedPlugin, private HostCallbacks {
public:
  explicit FrameworkPlugin(std::unique_ptr<PluginBase> plugin);
  ~FrameworkPlugin() override;

  int32_t ParameterCount() const override;
  ParameterDescription DescribeParameter(int32_t index) const override;
  double ParameterNormalised(int32_t index) const override;
  // noexcept because Process calls it on the audio thread with each block's last value of a
  // parameter.
  void ApplyHostChange(int32_t index, double normalised, int32_t sampleOffset) noexcept override;
  double ToPlain(int32_t index, double normalised) const override;
  double ToNormalised(int32_t index, double plain) const override;
  std::string DisplayText(int32_t index, double normalised) const override;
  std::optional<double> NormalisedFromText(int32_t index, std::string_view text) const override;

  // The pointer is kept as given: the instance connects itself after construction and passes
  // nullptr in its destructor.
  void ConnectHostEdits(HostEdits* edits) override { edits_ = edits; }
  void SetHostName(std::string_view name) override { plugin_->SetHostName(name); }
  void SetTrackName(std::string_view name) override;

  void SetupProcessing(double sampleRate, int32_t maxBlockSize) override;
  void SetTransportPlaying(bool playing) noexcept override { plugin_->SetTransportPlaying(playing); }
  void ProcessBlock(double* const* inputs, double* const* outputs, int32_t connectedInputs,
                    int32_t frames) noexcept override;
  void SetHostBypass(bool on) noexcept override { plugin_->SetHostBypass(on); }
  // Reports whether the plug-in's fade into host bypass has finished; the instance then copies
  // input to output instead of processing.
  bool HostBypassSettled() const noexcept override { return plugin_->HostBypassSettled(); }
  uint32_t TailSamples() const override;
  uint32_t LatencySamples() const override;

  bool WriteState(std::vector<uint8_t>& chunk) override;
  int32_t ReadState(const std::vector<uint8_t>& chunk, int32_t start) override;
  void OnStateRestored() override { plugin_->OnRestoreState(); }

  int32_t PresetCount() const override { return plugin_->NPresets(); }
  std::string PresetName(int32_t index) const override { return plugin_->GetPresetName(index); }
  bool RestorePreset(int32_t index) override { return plugin_->RestorePreset(index); }

  bool HasEditor() const override { return editor_ != nullptr; }
  void GetEditorSize(int32_t& width, int32_t& height) const override;
  void SetEditorSize(int32_t width, int32_t height) override { plugin_->SetEditorSize(width, height); }
  EditorLimits GetEditorLimits() const override;
  void AttachEditor(webview::WebView* view, EditorFrame* frame) override;
  void DetachEditor(webview::WebView* view) override;
  void OnIdleTick() override { plugin_->OnIdleTick(); }
  uint32_t IdlePeriodMs() const override;
  void OnHostParameterSet(int32_t index, double normalised) override;

  // The reference stays valid for as long as this object lives.
  PluginBase& Plugin() { return *plugin_; }

private:
  void BeginParameterEdit(std::int32_t paramIdx) override;
  void PerformParameterEdit(std::int32_t paramIdx, double normalized) override;
  void EndParameterEdit(std::int32_t paramIdx) override;
  // Succeeds only while an editor is attached with a frame that accepts the size.
  bool ResizeEditorView(std::int32_t width, std::int32_t height) override;

  std::unique_ptr<PluginBase> plugin_;
  WebViewEditorDelegate* editor_ = nullptr;  // the plug-in itself, when it has a web-view editor
  // The instance's edit sink; null until connected, and every parameter gesture is dropped while
  // it is null.
  HostEdits* edits_ = nullptr;
  webview::WebView* attachedView_ = nullptr;
  std::thread::id editorThread_;  // the host's UI thread, where the view was attached
  EditorFrame* frame_ = nullptr;
};

}  // namespace vardel::vst3
