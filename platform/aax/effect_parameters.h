#pragma once
// The framework's AAX plug-in object: what the host creates through the effect's first create
// function. It owns the plug-in and speaks AAX for it: the host's parameter updates, the one state
// chunk, the host-side copies of the parameter values, the editor's view and its size requests,
// and the idle tick that shows host changes on the page.
//
// Threads: parameter updates arrive on whichever thread the host updates parameters from; chunk
// calls and processing set-up on host threads; renders on the audio thread; the idle tick, the
// editor and its view on the UI thread. Host changes
// reach the UI thread through one atomic flag per parameter, so the updating thread never waits
// and repeated changes between two ticks show only the last value.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/aax/aax_result.h"
#include "platform/aax/automation_delegate.h"
#include "platform/aax/chunk.h"
#include "platform/aax/collection.h"
#include "platform/aax/editor_glue.h"
#include "platform/aax/view_interface.h"
#include "platform/framework/host_callbacks.h"
#include "platform/framework/plugin_base.h"

namespace vardel::aax {

// A plug-in that attaches the host's view container through a view interface of its own. The
// framework asks the plug-in for it; a plug-in that is not one has none.
class AaxViewInterfaceProvider {
public:
  virtual ~AaxViewInterfaceProvider() = default;
  // Never null.
  virtual IPlugAAXView_Interface* GetAaxViewInterface() = 0;
};

class AaxEffectParameters final : public AAX_IACFUnknown, public AaxEditorClient, private HostCallbacks {
public:
  // Takes a constructed plug-in; the host-side values start at its parameters' values.
  explicit AaxEffectParameters(std::unique_ptr<PluginBase> plugin);
  ~AaxEffectParameters() override;

  PluginBase& Plugin() noexcept { return *plugin_; }

  void SetAutomationDelegate(AAX_IAutomationDelegate* delegate) noexcept { automation_ = delegate; }

  // ---- Parameters ----
  // The host sets a parameter: stored, reported to the plug-in as a host change (sample offset -1)
  // and queued for the page.
  AAX_Result UpdateParameterNormalizedValue(std::int32_t paramIdx, double normalized);
  // The host-side value of a parameter, normalised; 0 for an unknown index.
  double HostParameterValue(std::int32_t paramIdx) const noexcept;

  // ---- Processing ----
  // Host thread, while no render runs: the sample rate and the block size the host expects. AAX
  // hosts announce none; 0 prepares kUnannouncedBlockSize. Resets the plug-in when either changed.
  // May allocate; when memory runs out it throws std::bad_alloc and the previous set-up stays.
  void SetupProcessing(double sampleRate, std::int32_t expectedFrames);
  // Audio thread; never allocates or resets. channels (1 or 2) float buffers of frames samples each
  // way; an output may be its input. A render longer than the prepared block size reaches the
  // plug-in in slices of that size, and one without frames does nothing (ForEachBlockSlice). The
  // host's master bypass reaches the plug-in (SetHostBypass), which may fade into it; once it says
  // the fade has ended (HostBypassSettled) the audio passes untouched and the plug-in is not called.
  // Before any set-up the outputs are silence.
  void RenderAudio(const float* const* inputs, float* const* outputs, std::int32_t channels, std::int32_t frames,
                   bool transportPlaying, bool masterBypass) noexcept;

  // The block size a set-up without one prepares: a common host buffer, which a host's larger
  // renders reach in whole slices of.
  static constexpr std::int32_t kUnannouncedBlockSize = 512;

  // ---- The one state chunk, 'gCUy' at index 0 ----
  AAX_Result GetNumberOfChunks(std::int32_t* numChunks) const;
  AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* chunkId) const;
  AAX_Result GetChunkSize(AAX_CTypeID chunkId, std::uint32_t* size);
  AAX_Result GetChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk);
  AAX_Result SetChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk);
  // Whether the chunk matches the plug-in's current parameter values: each parameter against the
  // chunk's doubles read from byte 0, in single precision.
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) const;

  // ---- UI thread ----
  // One tick of the idle timer: queued host changes go to the page as plain values, then the
  // plug-in's own tick runs.
  void OnIdleTick();

  // AaxEditorClient
  bool HasEditor() const override;
  void OpenEditor(void* nativeView) override;
  void CloseEditor() override;
  IPlugAAXView_Interface* GetAaxViewInterface() override;

  // The native view the editor lives in while it is open, else null.
  void* EditorNativeView() const noexcept { return editorView_; }

private:
  // HostCallbacks: the plug-in's edits and resize requests.
  void BeginParameterEdit(std::int32_t paramIdx) override;
  void PerformParameterEdit(std::int32_t paramIdx, double normalized) override;
  void EndParameterEdit(std::int32_t paramIdx) override;
  bool ResizeEditorView(std::int32_t width, std::int32_t height) override;

  bool IsParam(std::int32_t paramIdx) const noexcept { return paramIdx >= 0 && paramIdx < paramCount_; }
  void StoreHostValue(std::int32_t paramIdx, double normalized) noexcept;
  IByteChunk FreshStateChunk();
  void PrepareRenderBuffers(std::int32_t frames);
  void RenderSlice(const float* const* inputs, float* const* outputs, std::size_t channels, std::size_t offset,
                   std::size_t frames, bool transportPlaying) noexcept;

  std::unique_ptr<PluginBase> plugin_;
  const std::int32_t paramCount_;
  const AAX_CTypeID chunkId_;
  std::unique_ptr<std::atomic<double>[]> hostValues_;
  std::unique_ptr<std::atomic<bool>[]> pendingForPage_;
  AAX_IAutomationDelegate* automation_ = nullptr;
  AaxEditorSize lastEditorSize_;  // the size last asked of the host (UI thread)
  void* editorView_ = nullptr;

  // The plug-in's double-precision channels, two each way whatever the layout, each as long as the
  // block size the plug-in was prepared for (0 before any set-up).
  static constexpr std::size_t kRenderChannels = 2;
  std::vector<double> renderStorage_;
  std::int32_t preparedFrames_ = 0;
  double* renderInputs_[kRenderChannels] = {};
  double* renderOutputs_[kRenderChannels] = {};
};

}  // namespace vardel::aax
