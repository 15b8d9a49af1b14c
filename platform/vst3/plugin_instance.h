#pragma once
// One plug-in instance as a VST3 host sees it: a single object that is at once the component,
// the audio processor, the edit controller, the process-context requirements, the unit (program
// list) information and the channel-context listener. Each interface is a small "face" holding
// a pointer to its function table and to the instance; all faces share one reference count.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vst3/block_bridge.h"
#include "platform/vst3/deferred_host_work.h"
#include "platform/vst3/editor_view.h"
#include "platform/vst3/vst3_abi.h"
#include "platform/vst3/wrapped_plugin.h"

namespace vardel::vst3 {

// The wrapper's own parameters beside the plug-in's.
inline constexpr v3_param_id kHostBypassParamId = 65536;
inline constexpr v3_param_id kProgramParamId = 65537;
inline constexpr int32_t kProgramListId = 1;
inline constexpr int32_t kRootUnitId = 0;

class PluginInstance final : private HostEdits {
public:
  // Takes ownership of the plug-in; the instance starts with one reference, owned by the caller.
  // Its editor, if the plug-in has one, is shown by the module's editor view program.
  explicit PluginInstance(std::unique_ptr<WrappedPlugin> plugin, EditorViewProgram editorView = {});
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  // FUnknown of the whole object; obj receives the face for iid with a reference added.
  v3_result QueryInterface(const v3_tuid iid, void** obj);
  uint32_t AddRef() noexcept;
  uint32_t Release() noexcept;

  // What a host holds as an interface pointer: the first word points at the function table.
  struct Face {
    const void* vtbl;
    PluginInstance* owner;
  };

  // IPluginBase
  v3_result Initialize(v3_funknown** context);
  v3_result Terminate();
  // IComponent
  int32_t BusCount(int32_t mediaType, int32_t direction) const;
  v3_result BusInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) const;
  v3_result ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state);
  v3_result SetActive(bool state);
  v3_result SetState(v3_bstream** stream);
  v3_result GetState(v3_bstream** stream);
  // IAudioProcessor
  v3_result SetBusArrangements(const v3_speaker_arrangement* inputs, int32_t numInputs,
                               const v3_speaker_arrangement* outputs, int32_t numOutputs);
  v3_result BusArrangement(int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) const;
  v3_result SetupProcessing(const v3_process_setup* setup);
  v3_result SetProcessing(bool state);
  v3_result Process(v3_process_data* data) noexcept;
  uint32_t TailSamples() const { return plugin_->TailSamples(); }
  uint32_t LatencySamples() const { return plugin_->LatencySamples(); }
  // IEditController
  int32_t ParameterCount() const;
  v3_result ParameterInfo(int32_t index, v3_param_info* info) const;
  v3_result StringForValue(v3_param_id id, double normalised, int16_t* out) const;
  v3_result ValueForString(v3_param_id id, const int16_t* text, double* out) const;
  double ToPlain(v3_param_id id, double normalised) const;
  double ToNormalised(v3_param_id id, double plain) const;
  double HostParameterValue(v3_param_id id) const;
  v3_result SetHostParameterValue(v3_param_id id, double normalised);
  v3_result SetComponentHandler(v3_component_handler** handler);
  void SyncHostValuesFromPlugin();
  // The editor's view for a view name the host asks for ("editor"), or nullptr.
  v3_plugin_view** CreateView(const char* name);
  // At the start of the host's UI-thread reads: work deferred out of earlier host calls.
  void RunDeferredFromHostCall();
  // From the editor's timer on the host's run loop, outside every host call: the same work.
  void RunDeferredFromUiTimer() { deferred_.RunFromUiTimer(); }
  // IUnitInfo
  v3_result UnitInfo(int32_t index, v3_unit_info* info) const;
  v3_result ProgramListInfo(int32_t index, v3_program_list_info* info) const;
  v3_result ProgramName(int32_t listId, int32_t program, int16_t* name) const;
  // IInfoListener
  v3_result SetChannelContextInfos(v3_attribute_list** list);

private:
  ~PluginInstance() override;
  // HostEdits: the plug-in's own edits, passed to the host's component handler.
  void BeginEdit(int32_t index) override;
  void PerformEdit(int32_t index, double normalised) override;
  void EndEdit(int32_t index) override;
  void ApplyParameterChanges(v3_param_changes** changes) noexcept;
  void AnnounceParameterValues(v3_param_changes** changes) noexcept;
  bool SelectProgram(int32_t program, bool notifyHost);
  // UI thread, outside every host call: program requests from blocks, then the host's restart.
  void RunDeferredWork();
  int32_t ProgramFromNormalised(double normalised) const;
  bool IsPluginParameter(v3_param_id id) const { return id < static_cast<v3_param_id>(pluginParams_); }

  Face component_;
  Face processor_;
  Face controller_;
  Face contextRequirements_;
  Face unitInfo_;
  Face infoListener_;

  std::atomic<uint32_t> refCount_{1};
  std::unique_ptr<WrappedPlugin> plugin_;
  const EditorViewProgram editorView_;
  const int32_t pluginParams_;
  // The values the host's side of the interface shows, one per plug-in parameter.
  std::unique_ptr<std::atomic<double>[]> hostValues_;
  std::atomic<bool> hostBypass_{false};
  std::atomic<int32_t> currentProgram_{0};

  bool initialized_ = false;
  std::atomic<bool> active_{false};
  std::atomic<bool> processing_{false};
  int32_t channels_ = 2;  // the arrangement of both buses: 1 or 2
  std::atomic<bool> inputBusActive_{true};
  std::atomic<bool> outputBusActive_{true};
  int32_t sampleSize_ = V3_SAMPLE_32;
  BlockBridge bridge_;
  v3_component_handler** handler_ = nullptr;
  // What the host passed to initialize; its services (a run loop) may serve the editor.
  v3_funknown** hostContext_ = nullptr;
  std::atomic<int32_t> requestedProgram_{-1};  // from the audio thread; -1 when none
  std::atomic<int32_t> restartFlags_{0};       // restart_component flags not yet sent
  std::atomic<bool> announceValues_{false};    // the next block reports every value to the host
  DeferredHostWork deferred_;
};

}  // namespace vardel::vst3
