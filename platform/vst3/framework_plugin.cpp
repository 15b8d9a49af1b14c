#include "platform/vst3/framework_plugin.h"

#include <cmath>

namespace vardel::vst3 {

FrameworkPlugin::FrameworkPlugin(std::unique_ptr<PluginBase> plugin) : plugin_(std::move(plugin)) {
  plugin_->SetHostCallbacks(this);
}

FrameworkPlugin::~FrameworkPlugin() { plugin_->SetHostCallbacks(nullptr); }

int32_t FrameworkPlugin::ParameterCount() const { return plugin_->NParams(); }

ParameterDescription FrameworkPlugin::DescribeParameter(int32_t index) const {
  const IParam& p = *plugin_->GetParam(index);
  ParameterDescription d;
  d.title = p.GetName();
  // Parameters shown by their display texts carry no unit.
  d.units = p.NDisplayTexts() > 0 ? std::string() : p.GetLabel();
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

void FrameworkPlugin::SetTrackName(std::string_view name) {
  std::lock_guard lock(trackNameMutex_);
  trackName_ = name;
}

std::string FrameworkPlugin::TrackName() const {
  std::lock_guard lock(trackNameMutex_);
  return trackName_;
}

void FrameworkPlugin::SetupProcessing(double sampleRate, int32_t maxBlockSize) {
  plugin_->SetSampleRate(sampleRate);
  plugin_->SetBlockSize(maxBlockSize);
  plugin_->ResetProcessing();
}

void FrameworkPlugin::ProcessBlock(double* const* inputs, double* const* outputs, int32_t connectedInputs,
                                   int32_t frames) noexcept {
  plugin_->SetChannelConnections(connectedInputs, connectedInputs);
  plugin_->ProcessAudioBlock(const_cast<double**>(inputs), const_cast<double**>(outputs), frames);
}

uint32_t FrameworkPlugin::TailSamples() const {
  return static_cast<uint32_t>(std::max<std::int32_t>(plugin_->GetTailSize(), 0));
}

uint32_t FrameworkPlugin::LatencySamples() const {
  return static_cast<uint32_t>(std::max<std::int32_t>(plugin_->GetLatency(), 0));
}

bool FrameworkPlugin::WriteState(std::vector<uint8_t>& chunk) {
  IByteChunk bytes;
  const bool written = plugin_->WriteStateChunk(bytes);
  chunk.insert(chunk.end(), bytes.GetData(), bytes.GetData() + bytes.Size());
  return written;
}

int32_t FrameworkPlugin::ReadState(const std::vector<uint8_t>& chunk, int32_t start) {
  if (chunk.size() > static_cast<std::size_t>(INT32_MAX)) return -1;
  IByteChunk bytes;
  bytes.PutBytes(chunk.data(), static_cast<int32_t>(chunk.size()));
  return plugin_->ReadStateChunk(bytes, start);
}

void FrameworkPlugin::BeginParameterEdit(std::int32_t paramIdx) {
  if (edits_ != nullptr) edits_->BeginEdit(paramIdx);
}
void FrameworkPlugin::PerformParameterEdit(std::int32_t paramIdx, double normalized) {
  if (edits_ != nullptr) edits_->PerformEdit(paramIdx, normalized);
}
void FrameworkPlugin::EndParameterEdit(std::int32_t paramIdx) {
  if (edits_ != nullptr) edits_->EndEdit(paramIdx);
}

}  // namespace vardel::vst3
