#pragma once
// One plug-in instance driven the way a DAW drives it: create from the factory, initialise with
// a host context, choose the bus layout, set processing up, process blocks with parameter
// changes and a process context, save and restore state. Interface pointers stay available for
// callers that need to make unusual calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host_objects.h"
#include "host/vst3_module.h"

namespace vardel::host {

struct HostParameter {
  v3_param_id id = 0;
  std::string title;
  std::string units;
  int32_t stepCount = 0;
  double defaultNormalised = 0.0;
  int32_t flags = 0;
};

struct BlockOptions {
  bool playing = false;
  bool withContext = true;
  uint64_t inputSilence = 0;  // silence flags of the input channels
};

class HostedPlugin {
public:
  // Creates the module's first audio effect. Throws ModuleError.
  explicit HostedPlugin(const Vst3Module& module, const std::string& hostName = "vardel-render");
  ~HostedPlugin();
  HostedPlugin(const HostedPlugin&) = delete;
  HostedPlugin& operator=(const HostedPlugin&) = delete;

  bool SetChannels(int32_t channels);
  // setupProcessing, then setActive(true) and setProcessing(true).
  bool Start(double sampleRate, int32_t maxBlock, bool doubles);
  // setProcessing(false), setActive(false).
  void Stop();

  std::vector<HostParameter> Parameters() const;
  std::optional<v3_param_id> FindParameter(const std::string& title) const;
  // Queues a change for the next block, and tells the controller as a host's generic editor does.
  bool QueueChange(v3_param_id id, double normalised, int32_t sampleOffset = 0);
  // Queues a change for the next block only, as the host's automation playback does.
  bool QueueAutomation(v3_param_id id, double normalised, int32_t sampleOffset = 0);
  double PlainToNormalised(v3_param_id id, double plain) const;
  std::optional<double> NormalisedFromText(v3_param_id id, const std::string& text) const;
  std::string TextFromNormalised(v3_param_id id, double normalised) const;
  double ControllerValue(v3_param_id id) const;

  // Processes one block; the output silence flags land in outSilence.
  v3_result Process(float* const* in, float* const* out, int32_t channels, int32_t frames, const BlockOptions& options,
                    uint64_t* outSilence = nullptr);
  v3_result Process(double* const* in, double* const* out, int32_t channels, int32_t frames,
                    const BlockOptions& options, uint64_t* outSilence = nullptr);
  // A block of 0 frames and no buffers: only the queued parameter changes.
  v3_result Flush();

  std::optional<std::vector<uint8_t>> SaveState();
  bool LoadState(const std::vector<uint8_t>& bytes, int32_t maxTransfer = 0);
  void SetTrackName(const std::string& name);
  uint32_t TailSamples() const;

  v3_component** Component() const { return component_; }
  v3_audio_processor** Processor() const { return processor_; }
  v3_edit_controller** Controller() const { return controller_; }

private:
  v3_result Run(void* in, void* out, int32_t channels, int32_t frames, bool doubles, const BlockOptions& options,
                uint64_t* outSilence);

  HostApplication app_;
  ParameterChanges changes_;
  v3_component** component_ = nullptr;
  v3_audio_processor** processor_ = nullptr;
  v3_edit_controller** controller_ = nullptr;
  bool active_ = false;
  int32_t sampleSize_ = V3_SAMPLE_32;
  double sampleRate_ = 48000.0;
  int64_t samplePosition_ = 0;
};

}  // namespace vardel::host
