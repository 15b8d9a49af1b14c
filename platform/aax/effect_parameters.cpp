/*
 * Wraps a PluginBase for an AAX host. Host values are kept clamped in hostValues_ and flagged in
 * pendingForPage_, and the idle tick drains those flags to the page. SetupProcessing sizes one
 * double buffer holding two input and two output channels; RenderAudio converts the host's float
 * buffers into it slice by slice and outputs silence until that has happened. The single state
 * chunk is built fresh from the plug-in for each size or get request. A set reads it back into the
 * plug-in and then refreshes the host copies. The plug-in's own edits go out through the
 * automation delegate when one is set.
 */
#include "platform/aax/effect_parameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/framework/block_slices.h"

namespace vardel::aax {

AaxEffectParameters::AaxEffectParameters(std::unique_ptr<PluginBase> plugin)
    : plugin_(std::move(plugin)),
      paramCount_(plugin_->NParams()),
      chunkId_(static_cast<AAX_CTypeID>(plugin_->GetConfig().uniqueId)),
      hostValues_(std::make_unique<std::atomic<double>[]>(static_cast<std::size_t>(paramCount_))),
      pendingForPage_(std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(paramCount_))),
      lastEditorSize_{plugin_->GetEditorWidth(), plugin_->GetEditorHeight()} {
  // Host copies start at the plug-in's normalised values. Callbacks are registered last, so the
  // plug-in can only call back once both arrays exist.
  for (std::int32_t i = 0; i < paramCount_; ++i) StoreHostValue(i, plugin_->GetParam(i)->GetNormalized());
  plugin_->SetHostCallbacks(this);
}

AaxEffectParameters::~AaxEffectParameters() {
  // The idle timer must be silent before the plug-in's members go away.
  plugin_->StopIdleTicks();
  // With ticks stopped, the callbacks are cleared so the plug-in cannot call into this object
  // while it is destroyed.
  plugin_->SetHostCallbacks(nullptr);
}

void AaxEffectParameters::StoreHostValue(std::int32_t paramIdx, double normalized) noexcept {
  // NaN is stored as 0 and other values are clamped: 1.3 becomes 1.0 and -0.2 becomes 0.0. A
  // relaxed store is enough because nothing else is published with the value.
  const double clamped = std::isnan(normalized) ? 0.0 : std::clamp(normalized, 0.0, 1.0);
  hostValues_[static_cast<std::size_t>(paramIdx)].store(clamped, std::memory_order_relaxed);
}

AAX_Result AaxEffectParameters::UpdateParameterNormalizedValue(std::int32_t paramIdx, double normalized) {
  if (!IsParam(paramIdx)) return AAX_ERROR_INVALID_PARAMETER_ID;
  StoreHostValue(paramIdx, normalized);
  // The plug-in receives the value as the host sent it; only the stored copy is clamped.
  plugin_->SetParameterValueFromHost(paramIdx, normalized, -1);
  // The release store pairs with the acquire exchange in OnIdleTick. Because it comes after the
  // plug-in call, a tick that sees the flag also sees what that call wrote.
  pendingForPage_[static_cast<std::size_t>(paramIdx)].store(true, std::memory_order_release);
  return AAX_SUCCESS;
}

double AaxEffectParameters::HostParameterValue(std::int32_t paramIdx) const noexcept {
  return IsParam(paramIdx) ? hostValues_[static_cast<std::size_t>(paramIdx)].load(std::memory_order_relaxed) : 0.0;
}

void AaxEffectParameters::PrepareRenderBuffers(std::int32_t frames) {
  // An unchanged size keeps the buffers and their pointers. Otherwise the new vector is allocated
  // before any member changes, so a bad_alloc leaves the old buffers and preparedFrames_ as they
  // were.
  if (frames == preparedFrames_) return;
  std::vector<double> storage(static_cast<std::size_t>(frames) * 2 * kRenderChannels, 0.0);
  renderStorage_.swap(storage);
  preparedFrames_ = frames;
  const auto length = static_cast<std::size_t>(frames);
  // For 512 frames the storage holds 2048 doubles: inputs start at 0 and 512, outputs at 1024 and
  // 1536.
  for (std::size_t c = 0; c < kRenderChannels; ++c) {
    renderInputs_[c] = renderStorage_.data() + c * length;
    renderOutputs_[c] = renderStorage_.data() + (kRenderChannels + c) * length;
  }
}

void AaxEffectParameters::SetupProcessing(double sampleRate, std::int32_t expectedFrames) {
  // A zero or negative announcement prepares kUnannouncedBlockSize (512).
  const std::int32_t frames = expectedFrames > 0 ? expectedFrames : kUnannouncedBlockSize;
  // The buffers first: when they cannot be had, the block size the plug-in was prepared for stays
  // the one the buffers hold.
  PrepareRenderBuffers(frames);
  // The comparison is made against the plug-in's values before they are overwritten, so a reset
  // happens only when the rate or the size really moved.
  const bool changed = sampleRate != plugin_->GetSampleRate() || frames != plugin_->GetBlockSize();
  plugin_->SetSampleRate(sampleRate);
  plugin_->SetBlockSize(frames);
  if (changed) plugin_->ResetProcessing();
}

void AaxEffectParameters::RenderAudio(const float* const* inputs, float* const* outputs, std::int32_t channels,
                                      std::int32_t frames, bool transportPlaying, bool masterBypass) noexcept {
  if (!inputs || !outputs) return;
  // Channels are clamped to 0..2: a six-channel call renders only the first two, and a negative
  // count renders none.
  const auto used = static_cast<std::size_t>(std::clamp(channels, 0, static_cast<std::int32_t>(kRenderChannels)));
  if (preparedFrames_ == 0) {
    // Before any set-up there is nothing to process with: the block is silence.
    for (std::size_t c = 0; c < used; ++c) std::fill_n(outputs[c], frames, 0.0f);
    return;
  }
  // The bypass state is passed on every render, including those whose slices end up only copying
  // audio.
  plugin_->SetHostBypass(masterBypass);
  // Each slice is no longer than preparedFrames_, which lets RenderSlice copy it into the fixed
  // render buffers at its offset.
  ForEachBlockSlice(frames, preparedFrames_, [&](std::int32_t offset, std::int32_t n) {
    const auto at = static_cast<std::size_t>(offset);
    const auto length = static_cast<std::size_t>(n);
    // The plug-in fades into the host's bypass; once it has, the audio passes untouched.
    if (masterBypass && plugin_->HostBypassSettled()) {
      for (std::size_t c = 0; c < used; ++c) {
        // In-place buffers already hold the input, so the copy is skipped.
        if (outputs[c] != inputs[c]) std::copy_n(inputs[c] + at, length, outputs[c] + at);
      }
      return;
    }
    RenderSlice(inputs, outputs, used, at, length, transportPlaying);
  });
}

void AaxEffectParameters::RenderSlice(const float* const* inputs, float* const* outputs, std::size_t channels,
                                      std::size_t offset, std::size_t frames, bool transportPlaying) noexcept {
  // The clamped count is reported both ways for every slice.
  plugin_->SetChannelConnections(static_cast<std::int32_t>(channels), static_cast<std::int32_t>(channels));
  plugin_->SetTransportPlaying(transportPlaying);
  // Both render channels are always filled: a missing input channel is zeroed, so a mono call
  // feeds silence to channel 1, and outputs are zeroed so that anything the plug-in leaves
  // unwritten is silence.
  for (std::size_t c = 0; c < kRenderChannels; ++c) {
    if (c < channels) {
      std::copy_n(inputs[c] + offset, frames, renderInputs_[c]);
    } else {
      std::fill_n(renderInputs_[c], frames, 0.0);
    }
    std::fill_n(renderOutputs_[c], frames, 0.0);
  }
  plugin_->ProcessAudioBlock(renderInputs_, renderOutputs_, static_cast<std::int32_t>(frames));
  // Only the used channels go back to the host, narrowed to float at the slice's offset.
  for (std::size_t c = 0; c < channels; ++c) {
    std::transform(renderOutputs_[c], renderOutputs_[c] + frames, outputs[c] + offset,
                   [](double sample) { return static_cast<float>(sample); });
  }
}

// Serialises the current state anew on each call, so GetChunkSize and GetChunk each build their
// own copy.
IByteChunk AaxEffectParameters::FreshStateChunk() {
  IByteChunk chunk;
  plugin_->WriteStateChunk(chunk);
  return chunk;
}

AAX_Result AaxEffectParameters::GetNumberOfChunks(std::int32_t* numChunks) const {
  if (!numChunks) return AAX_ERROR_NULL_OBJECT;
  *numChunks = 1;
  return AAX_SUCCESS;
}

AAX_Result AaxEffectParameters::GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* chunkId) const {
  if (!chunkId) return AAX_ERROR_NULL_OBJECT;
  // Only index 0 exists; any other index clears the out value and answers the chunk-index error.
  if (index != 0) {
    *chunkId = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  *chunkId = chunkId_;
  return AAX_SUCCESS;
}

AAX_Result AaxEffectParameters::GetChunkSize(AAX_CTypeID chunkId, std::uint32_t* size) {
  if (!size) return AAX_ERROR_NULL_OBJECT;
  // An unknown ID reports size 0 along with the error.
  if (chunkId != chunkId_) {
    *size = 0;
    return AAX_ERROR_INVALID_CHUNK_ID;
  }
  *size = static_cast<std::uint32_t>(FreshStateChunk().Size());
  return AAX_SUCCESS;
}

AAX_Result AaxEffectParameters::GetChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) {
  if (!chunk) return AAX_ERROR_NULL_OBJECT;
  if (chunkId != chunkId_) return AAX_ERROR_INVALID_CHUNK_ID;
  const IByteChunk state = FreshStateChunk();
  chunk->fChunkID = chunkId_;
  chunk->fData.assign(state.GetData(), state.GetData() + state.Size());
  return AAX_SUCCESS;
}

AAX_Result AaxEffectParameters::SetChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk) {
  if (!chunk) return AAX_ERROR_NULL_OBJECT;
  if (chunkId != chunkId_) return AAX_ERROR_INVALID_CHUNK_ID;
  IByteChunk state;
  // A chunk too large for the 32-bit byte chunk stays empty, and the reader falls back as for any
  // damaged state.
  if (chunk->fData.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    state.PutBytes(chunk->fData.data(), static_cast<std::int32_t>(chunk->fData.size()));
  }
  // Read from offset 0, then the host copies are refreshed from the restored parameters before
  // OnRestoreState runs, so HostParameterValue matches the new state.
  plugin_->ReadStateChunk(state, 0);
  for (std::int32_t i = 0; i < paramCount_; ++i) StoreHostValue(i, plugin_->GetParam(i)->GetNormalized());
  plugin_->OnRestoreState();
  return AAX_SUCCESS;
}

AAX_Result AaxEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) const {
  if (!chunk || !isEqual) return AAX_ERROR_NULL_OBJECT;
  *isEqual = true;
  // A chunk with another ID counts as equal.
  if (chunk->fChunkID != chunkId_) return AAX_SUCCESS;
  // A chunk without a double for every parameter cannot match; it is never read past its end.
  if (chunk->fData.size() < sizeof(double) * static_cast<std::size_t>(paramCount_)) {
    *isEqual = false;
    return AAX_SUCCESS;
  }
  // Parameter i is read from byte 8*i: three parameters need 24 bytes. Both sides are compared as
  // floats using Value(), not the normalised value. A difference of 0.00001 or more, or a NaN,
  // makes them unequal, and the loop stops at the first mismatch.
  for (std::int32_t i = 0; i < paramCount_; ++i) {
    double stored = 0.0;
    std::memcpy(&stored, chunk->fData.data() + sizeof(double) * static_cast<std::size_t>(i), sizeof(double));
    const float current = static_cast<float>(plugin_->GetParam(i)->Value());
    if (!(std::fabs(current - static_cast<float>(stored)) < 0.00001f)) {
      *isEqual = false;
      break;
    }
  }
  return AAX_SUCCESS;
}

void AaxEffectParameters::OnIdleTick() {
  for (std::int32_t i = 0; i < paramCount_; ++i) {
    // The exchange reads and clears in one step, so a change arriving afterwards stays queued for
    // the next tick. Several changes between ticks send one message carrying the parameter's
    // current value.
    if (pendingForPage_[static_cast<std::size_t>(i)].exchange(false, std::memory_order_acquire)) {
      plugin_->SendParamValueToPage(i, false, plugin_->GetParam(i)->Value());
    }
  }
  plugin_->OnIdleTick();
}

bool AaxEffectParameters::HasEditor() const { return plugin_->GetConfig().hasEditor; }

// Only records the view; CloseEditor clears it before telling the plug-in.
void AaxEffectParameters::OpenEditor(void* nativeView) { editorView_ = nativeView; }

void AaxEffectParameters::CloseEditor() {
  editorView_ = nullptr;
  plugin_->HandleEditorClosed();
}

IPlugAAXView_Interface* AaxEffectParameters::GetAaxViewInterface() {
  // A plug-in that is not a provider yields null, so SetControlHighlightInfo answers an error and
  // resize requests reach no view.
  auto* provider = dynamic_cast<AaxViewInterfaceProvider*>(plugin_.get());
  return provider ? provider->GetAaxViewInterface() : nullptr;
}

void AaxEffectParameters::BeginParameterEdit(std::int32_t paramIdx) {
  // Without a delegate, touches, values and releases reach no one.
  if (automation_) automation_->TouchParameter(paramIdx);
}

void AaxEffectParameters::PerformParameterEdit(std::int32_t paramIdx, double normalized) {
  // An unknown index skips the store but is still posted to the delegate.
  if (IsParam(paramIdx)) StoreHostValue(paramIdx, normalized);
  if (automation_) automation_->PostSetValueRequest(paramIdx, normalized);
}

void AaxEffectParameters::EndParameterEdit(std::int32_t paramIdx) {
  if (automation_) automation_->ReleaseParameter(paramIdx);
}

bool AaxEffectParameters::ResizeEditorView(std::int32_t width, std::int32_t height) {
  // The plug-in is told the new size whether or not the host accepted it.
  const bool accepted = ResizeAaxEditor(GetAaxViewInterface(), lastEditorSize_, width, height);
  plugin_->SetEditorSize(width, height);
  return accepted;
}

}  // namespace vardel::aax
