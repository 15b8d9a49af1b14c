/*
 * Adapts a framework PluginBase to the WrappedPlugin interface the VST3 instance calls, mostly by
 * forwarding. It registers itself as the plug-in's HostCallbacks, so parameter gestures and resize
 * requests go back out through edits_ and frame_. Parameter queries go through the IParam of each
 * index. State passes through an IByteChunk that is copied to or from the instance's byte vector.
 * The editor side records the attached web view and the thread it was attached on, and touches the
 * view only from that thread.
 */
#include "platform/vst3/framework_plugin.h"

#include <algorithm>
#include <cmath>

namespace vardel::vst3 {

FrameworkPlugin::FrameworkPlugin(std::unique_ptr<PluginBase> plugin) : plugin_(std::move(plugin)) {
  plugin_->SetHostCallbacks(this);
  // editor_ stays null when the config has no editor or the plug-in is not a
  // WebViewEditorDelegate, and every editor method then does nothing.
  if (plugin_->GetConfig().hasEditor) editor_ = dynamic_cast<WebViewEditorDelegate*>(plugin_.get());
}

FrameworkPlugin::~FrameworkPlugin() {
  if (editor_ != nullptr && attachedView_ != nullptr) editor_->DetachWebView();
  // Clearing the callbacks leaves the plug-in holding no pointer to this object once it is gone.
  plugin_->SetHostCallbacks(nullptr);
}

void FrameworkPlugin::GetEditorSize(int32_t& width, int32_t& height) const {
  width = plugin_->GetEditorWidth();
  height = plugin_->GetEditorHeight();
}

EditorLimits FrameworkPlugin::GetEditorLimits() const {
  const PluginConfig& config = plugin_->GetConfig();
  return {config.minWidth, config.maxWidth, config.minHeight, config.maxHeight, config.hostMayResize};
}

void FrameworkPlugin::AttachEditor(webview::WebView* view, EditorFrame* frame) {
  if (editor_ == nullptr) return;
  attachedView_ = view;
  frame_ = frame;
  editorThread_ = std::this_thread::get_id();
  editor_->AttachWebView(view);
}

void FrameworkPlugin::DetachEditor(webview::WebView* view) {
  // Only the view that was attached is detached; a null or different view is ignored, and a second
  // call for the same view does nothing, so HandleEditorClosed runs once per attach.
  if (editor_ == nullptr || view == nullptr || view != attachedView_) return;
  editor_->DetachWebView();
  attachedView_ = nullptr;
  frame_ = nullptr;
  plugin_->HandleEditorClosed();
}

uint32_t FrameworkPlugin::IdlePeriodMs() const {
  // A configured period of 0 or below becomes 1 ms, so a timer never gets a zero period.
  return static_cast<uint32_t>(std::max<std::int32_t>(plugin_->GetConfig().idleTimerPeriodMs, 1));
}

void FrameworkPlugin::OnHostParameterSet(int32_t index, double normalised) {
  // The view is the UI thread's alone; a host that sets values from another thread (while it
  // loads a project, say) has its values shown with the next page load instead.
  if (editor_ == nullptr || attachedView_ == nullptr || std::this_thread::get_id() != editorThread_) return;
  editor_->SendParamValueToPage(index, true, normalised);
}

bool FrameworkPlugin::ResizeEditorView(std::int32_t width, std::int32_t height) {
  return frame_ != nullptr && frame_->RequestEditorSize(width, height);
}

int32_t FrameworkPlugin::ParameterCount() const { return plugin_->NParams(); }

ParameterDescription FrameworkPlugin::DescribeParameter(int32_t index) const {
  const IParam& p = *plugin_->GetParam(index);
  ParameterDescription d;
  d.title = p.GetName();
  // Parameters shown by their display texts carry no unit.
  d.units = p.NDisplayTexts() > 0 ? std::string() : p.GetLabel();
  // A stepped parameter from 0 to 10 with step 0.5 gives lround(20) = 20 steps; continuous or
  // zero-step parameters report 0.
  d.stepCount = p.GetStepped() && p.GetStep() > 0 ? static_cast<int32_t>(std::lround((p.GetMax() - p.GetMin()) / p.GetStep())) : 0;
  d.isList = p.Type() == IParam::kTypeEnum;
  d.defaultNormalised = p.GetDefaultNormalized();
  return d;
}

double FrameworkPlugin::ParameterNormalised(int32_t index) const { return plugin_->GetParam(index)->GetNormalized(); }

void FrameworkPlugin::ApplyHostChange(int32_t index, double normalised, int32_t sampleOffset) noexcept {
  plugin_->SetParameterValueFromHost(index, normalised, sampleOffset);
}

double FrameworkPlugin::ToPlain(int32_t index, double normalised) const {
  return plugin_->GetParam(index)->FromNormalized(normalised);
}

double FrameworkPlugin::ToNormalised(int32_t index, double plain) const {
  return plugin_->GetParam(index)->ToNormalized(plain);
}

std::string FrameworkPlugin::DisplayText(int32_t index, double normalised) const {
  const IParam& p = *plugin_->GetParam(index);
  return p.GetDisplay(p.FromNormalized(normalised));
}

std::optional<double> FrameworkPlugin::NormalisedFromText(int32_t index, std::string_view text) const {
  const IParam& p = *plugin_->GetParam(index);
  const std::optional<double> plain = p.ParseDisplay(text);
  if (!plain) return std::nullopt;
  return p.ToNormalized(*plain);
}

// The plug-in keeps the name: its information document shows it on the page as "trackname".
void FrameworkPlugin::SetTrackName(std::string_view name) { plugin_->SetTrackName(name); }

void FrameworkPlugin::SetupProcessing(double sampleRate, int32_t maxBlockSize) {
  plugin_->SetSampleRate(sampleRate);
  plugin_->SetBlockSize(maxBlockSize);
  plugin_->ResetProcessing();
}

void FrameworkPlugin::ProcessBlock(double* const* inputs, double* const* outputs, int32_t connectedInputs,
                                   int32_t frames) noexcept {
  plugin_->SetChannelConnections(connectedInputs, connectedInputs);
  // connectedInputs serves as both the input and the output connection count, since the instance
  // only accepts arrangements with as many outputs as inputs.
  plugin_->ProcessAudioBlock(const_cast<double**>(inputs), const_cast<double**>(outputs), frames);
}

uint32_t FrameworkPlugin::TailSamples() const {
  // A negative tail or latency from the plug-in reports as 0 instead of wrapping to a huge
  // unsigned value.
  return static_cast<uint32_t>(std::max<std::int32_t>(plugin_->GetTailSize(), 0));
}

uint32_t FrameworkPlugin::LatencySamples() const {
  return static_cast<uint32_t>(std::max<std::int32_t>(plugin_->GetLatency(), 0));
}

bool FrameworkPlugin::WriteState(std::vector<uint8_t>& chunk) {
  IByteChunk bytes;
  const bool written = plugin_->WriteStateChunk(bytes);
  // Bytes are appended after whatever chunk already holds, and the instance then adds its own
  // trailer after them.
  chunk.insert(chunk.end(), bytes.GetData(), bytes.GetData() + bytes.Size());
  return written;
}

int32_t FrameworkPlugin::ReadState(const std::vector<uint8_t>& chunk, int32_t start) {
  // The size check keeps the cast to int32_t exact; a larger chunk returns -1, which the instance
  // treats as a failed read.
  if (chunk.size() > static_cast<std::size_t>(INT32_MAX)) return -1;
  IByteChunk bytes;
  bytes.PutBytes(chunk.data(), static_cast<int32_t>(chunk.size()));
  // The returned position marks the end of the plug-in's data, where the instance then looks for
  // its bypass flag.
  return plugin_->ReadStateChunk(bytes, start);
}

void FrameworkPlugin::BeginParameterEdit(std::int32_t paramIdx) {
  // Without a connected HostEdits, either before ConnectHostEdits or after it is cleared, gestures
  // from the plug-in are dropped.
  if (edits_ != nullptr) edits_->BeginEdit(paramIdx);
}
void FrameworkPlugin::PerformParameterEdit(std::int32_t paramIdx, double normalized) {
  if (edits_ != nullptr) edits_->PerformEdit(paramIdx, normalized);
}
void FrameworkPlugin::EndParameterEdit(std::int32_t paramIdx) {
  if (edits_ != nullptr) edits_->EndEdit(paramIdx);
}

}  // namespace vardel::vst3
