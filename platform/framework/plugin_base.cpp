/*
 * Implements PluginBase's defaults and bookkeeping. Host and editor edits both store through
 * IParam::SetNormalized and then call HandleParamChange, with the editor path also reporting to
 * the host callbacks. Saved state and presets share the raw parameter block, and preset slots are
 * copied in or out under the slot lock while the virtual state methods run outside it.
 */
#include "platform/framework/plugin_base.h"

#include <algorithm>
#include <cstring>

namespace vardel {

// Negative counts give no parameters, gesture flags or slots.
PluginBase::PluginBase(const PluginConfig& config, const InstanceInfo& /*info*/)
    : config_(config),
      gestureOpen_(static_cast<std::size_t>(std::max(config.paramCount, 0)), false),
      presets_(static_cast<std::size_t>(std::max(config.presetCount, 0))),
      editorWidth_(config.editorWidth),
      editorHeight_(config.editorHeight) {
  params_.reserve(static_cast<std::size_t>(std::max(config.paramCount, 0)));
  for (std::int32_t i = 0; i < config.paramCount; ++i) params_.push_back(std::make_unique<IParam>());
}

// Stopping the idle ticks first waits for a tick already running on the UI thread.
PluginBase::~PluginBase() { StopIdleTicks(); }

void PluginBase::ProcessAudioBlock(double** inputs, double** outputs, std::int32_t frames) noexcept {
  // Only channels connected on both sides are copied; outputs beyond them are not written.
  const std::int32_t channels = std::min(NInChansConnected(), NOutChansConnected());
  for (std::int32_t c = 0; c < channels; ++c) {
    // Skipped when a channel is processed in place; memmove also handles overlapping buffers.
    if (inputs[c] != outputs[c]) std::memmove(outputs[c], inputs[c], sizeof(double) * static_cast<std::size_t>(frames));
  }
}

bool PluginBase::WriteStateChunk(IByteChunk& chunk) {
  SerializeParams(chunk);
  return chunk.Size() > 0;
}

std::int32_t PluginBase::ReadStateChunk(const IByteChunk& chunk, std::int32_t start) {
  const std::int32_t end = UnserializeParams(chunk, start);
  // The reset runs whatever position the read reached, so parameters set before a short block are
  // still announced.
  OnParamReset(kChangeFromRecall);
  return end;
}

void PluginBase::OnRestoreState() {
  for (std::int32_t i = 0; i < NParams(); ++i) SendParamValueToPage(i, true, params_[static_cast<std::size_t>(i)]->GetNormalized());
}

IParam* PluginBase::GetParam(std::int32_t paramIdx) noexcept {
  return paramIdx >= 0 && paramIdx < NParams() ? params_[static_cast<std::size_t>(paramIdx)].get() : nullptr;
}

const IParam* PluginBase::GetParam(std::int32_t paramIdx) const noexcept {
  return paramIdx >= 0 && paramIdx < NParams() ? params_[static_cast<std::size_t>(paramIdx)].get() : nullptr;
}

void PluginBase::SetParameterValueFromHost(std::int32_t paramIdx, double normalized, std::int32_t sampleOffset) {
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  param->SetNormalized(normalized);
  HandleParamChange(paramIdx, kChangeFromHost, sampleOffset);
}

void PluginBase::SetParameterValueFromEditor(std::int32_t paramIdx, double normalized) {
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  param->SetNormalized(normalized);
  if (hostCallbacks_) {
    // Outside an open gesture the single edit is wrapped as Begin, Perform, End; inside one only
    // Perform is sent.
    const bool ownGesture = !gestureOpen_[static_cast<std::size_t>(paramIdx)];
    if (ownGesture) hostCallbacks_->BeginParameterEdit(paramIdx);
    // The host receives the stored value after stepping, not the raw normalised input, so a
    // stepped parameter reports its step.
    hostCallbacks_->PerformParameterEdit(paramIdx, param->GetNormalized());
    if (ownGesture) hostCallbacks_->EndParameterEdit(paramIdx);
  }
  HandleParamChange(paramIdx, kChangeFromPage, -1);
}

void PluginBase::BeginInformHostOfParamChange(std::int32_t paramIdx) {
  // A second Begin for an open gesture, or an End with none open, is ignored, so the host sees
  // balanced pairs.
  if (!GetParam(paramIdx) || gestureOpen_[static_cast<std::size_t>(paramIdx)]) return;
  gestureOpen_[static_cast<std::size_t>(paramIdx)] = true;
  if (hostCallbacks_) hostCallbacks_->BeginParameterEdit(paramIdx);
}

void PluginBase::EndInformHostOfParamChange(std::int32_t paramIdx) {
  if (!GetParam(paramIdx) || !gestureOpen_[static_cast<std::size_t>(paramIdx)]) return;
  gestureOpen_[static_cast<std::size_t>(paramIdx)] = false;
  if (hostCallbacks_) hostCallbacks_->EndParameterEdit(paramIdx);
}

void PluginBase::OnParamReset(EParamSource source) {
  for (std::int32_t i = 0; i < NParams(); ++i) {
    HandleParamChange(i, source, -1);
    HandleParamChangeForEditor(i, source);
  }
}

void PluginBase::DefaultParamValues() noexcept {
  for (auto& param : params_) param->SetToDefault();
}

bool PluginBase::SerializeParams(IByteChunk& chunk) const {
  for (const auto& param : params_) chunk.Put(param->Value());
  return true;
}

std::int32_t PluginBase::UnserializeParams(const IByteChunk& chunk, std::int32_t start) noexcept {
  if (start < 0) return -1;
  std::int32_t pos = start;
  for (auto& param : params_) {
    double value = 0.0;
    // Set runs before the position check, so the parameter whose read ran short still takes 0.0,
    // stepped and limited into its range.
    pos = chunk.Get(&value, pos);
    param->Set(value);
    if (pos < 0) break;
  }
  return pos;
}

std::string PluginBase::GetPresetName(std::int32_t idx) const {
  std::lock_guard lock(presetMutex_);
  return idx >= 0 && idx < NPresets() ? presets_[static_cast<std::size_t>(idx)].name : std::string();
}

PresetSlot PluginBase::GetPresetSlot(std::int32_t idx) const {
  std::lock_guard lock(presetMutex_);
  return idx >= 0 && idx < NPresets() ? presets_[static_cast<std::size_t>(idx)] : PresetSlot{};
}

bool PluginBase::MakeDefaultPreset(std::string_view name, std::int32_t nPresets) {
  bool made = false;
  for (std::int32_t n = 0; n < nPresets; ++n) {
    // The state writer may take the plug-in's own locks; it runs outside the slot lock.
    IByteChunk chunk;
    WriteStateChunk(chunk);
    std::lock_guard lock(presetMutex_);
    // The free slot is searched again each pass, so the loop stops early once the slots run out
    // but keeps what it already filled.
    auto slot = std::find_if(presets_.begin(), presets_.end(), [](const PresetSlot& s) { return !s.initialized; });
    if (slot == presets_.end()) break;
    slot->initialized = true;
    slot->name = name.empty() ? std::string("Empty") : std::string(name);
    slot->chunk = std::move(chunk);
    made = true;
  }
  return made;
}

bool PluginBase::MakePresetFromValues(std::string_view name, std::initializer_list<double> values) {
  std::lock_guard lock(presetMutex_);
  auto slot = std::find_if(presets_.begin(), presets_.end(), [](const PresetSlot& s) { return !s.initialized; });
  if (slot == presets_.end()) return false;
  slot->initialized = true;
  // Unlike MakeDefaultPreset, an empty name stays empty here.
  slot->name = std::string(name);
  slot->chunk.Clear();
  // Fewer values than parameters leave a short block, which a later restore reads as a failure.
  for (double value : values) slot->chunk.Put(value);
  return true;
}

bool PluginBase::RestorePreset(std::int32_t idx) {
  IByteChunk chunk;
  {
    std::lock_guard lock(presetMutex_);
    if (idx < 0 || idx >= NPresets()) return false;
    // The slot is copied under the lock and read outside it, since ReadStateChunk is virtual and
    // may take other locks.
    chunk = presets_[static_cast<std::size_t>(idx)].chunk;
  }
  // With the default reader, values already read stay set even when the restore fails.
  if (ReadStateChunk(chunk, 0) < 1) return false;
  currentPreset_.store(idx, std::memory_order_relaxed);
  OnRestoreState();
  return true;
}

bool PluginBase::RestorePreset(std::string_view name) {
  std::int32_t found = -1;
  {
    std::lock_guard lock(presetMutex_);
    for (std::size_t i = 0; i < presets_.size(); ++i) {
      if (presets_[i].name == name) {
        found = static_cast<std::int32_t>(i);
        break;
      }
    }
  }
  // The index overload is called only after the lock is released, since one thread cannot lock a
  // std::mutex twice.
  return found >= 0 && RestorePreset(found);
}

void PluginBase::ModifyCurrentPreset(std::string_view newName) {
  IByteChunk chunk;
  // The state is written before the lock is taken, as in MakeDefaultPreset.
  WriteStateChunk(chunk);
  std::lock_guard lock(presetMutex_);
  const std::int32_t idx = GetCurrentPresetIdx();
  // An out-of-range current index drops the written state.
  if (idx < 0 || idx >= NPresets()) return;
  PresetSlot& slot = presets_[static_cast<std::size_t>(idx)];
  slot.initialized = true;
  slot.chunk = std::move(chunk);
  if (!newName.empty()) slot.name = std::string(newName);
}

void PluginBase::SetHostName(std::string_view name) {
  hostName_ = std::string(name);
  host_ = IdentifyHost(name);
}

void PluginBase::SetTrackName(std::string_view name) {
  std::lock_guard lock(trackNameMutex_);
  trackName_ = std::string(name);
}

std::string PluginBase::GetTrackName() const {
  std::lock_guard lock(trackNameMutex_);
  return trackName_;
}

void PluginBase::OnIdleTick() {
  std::lock_guard lock(idleMutex_);
  // The lock is held through SendSpectrumFrame, which is what lets StopIdleTicks wait for a
  // running tick.
  if (!idleStopped_) SendSpectrumFrame();
}

void PluginBase::StopIdleTicks() {
  std::lock_guard lock(idleMutex_);
  idleStopped_ = true;
}

}  // namespace vardel
