/*
 * Drives one VST3 effect instance through its lifecycle. The constructor creates the component
 * from the module's factory, initialises it with the host application and queries its processor
 * and edit-controller interfaces, and the destructor undoes those steps in reverse. Start and Stop
 * bracket processing. Both Process overloads go through Run, which wraps the caller's buffers in
 * one input and one output bus and hands over the changes queued by QueueChange or
 * QueueAutomation, then clears them. The parameter, text and state helpers forward to the
 * controller or the component, and state travels through in-memory streams.
 */
#include "host/hosted_plugin.h"

#include <cstring>

#include "platform/vst3/string128.h"

namespace vardel::host {

// Each failure path releases whatever was acquired so far before throwing ModuleError, because a
// constructor that throws never gets its destructor run.
HostedPlugin::HostedPlugin(const Vst3Module& module, const std::string& hostName) : app_(hostName) {
  const v3_class_info_2 cls = module.FirstEffectClass();
  auto** factory = module.Factory();
  void* obj = nullptr;
  // The instance is requested as a component interface; a success code that still leaves obj null
  // is treated as a failure too.
  if (vst3::Vtbl(factory)->create_instance(factory, cls.class_id, v3_component_iid, &obj) != vst3::kResultOk ||
      obj == nullptr)
    throw ModuleError(std::string("cannot create an instance of ") + cls.name);
  component_ = static_cast<v3_component**>(obj);
  // The host application object is the context passed to initialize. If initialisation fails, the
  // instance is only released, not terminated.
  if (v3_cpp_obj_initialize(component_, app_.AsUnknown()) != vst3::kResultOk) {
    vst3::Release(component_);
    throw ModuleError(std::string("instance of ") + cls.name + " failed to initialise");
  }
  void* p = nullptr;
  if (vst3::QueryInterface(component_, v3_audio_processor_iid, &p) == vst3::kResultOk)
    processor_ = static_cast<v3_audio_processor**>(p);
  p = nullptr;
  if (vst3::QueryInterface(component_, v3_edit_controller_iid, &p) == vst3::kResultOk)
    controller_ = static_cast<v3_edit_controller**>(p);
  // A plug-in that does not expose both interfaces on the component object itself is rejected.
  // Each successful query holds its own reference, so each is released before terminate and before
  // the component's final release.
  if (processor_ == nullptr || controller_ == nullptr) {
    if (processor_) vst3::Release(processor_);
    if (controller_) vst3::Release(controller_);
    v3_cpp_obj_terminate(component_);
    vst3::Release(component_);
    throw ModuleError(std::string(cls.name) + " is not a single-component effect");
  }
}

// Teardown runs construction backwards: processing is stopped, the queried interfaces are
// released, then the component is terminated and released.
HostedPlugin::~HostedPlugin() {
  Stop();
  vst3::Release(controller_);
  vst3::Release(processor_);
  v3_cpp_obj_terminate(component_);
  vst3::Release(component_);
}

// Only 1 and 2 channels map to a layout; any other count requests arrangement 0, which the plug-in
// may refuse. The same layout is used for the single input bus and the single output bus.
bool HostedPlugin::SetChannels(int32_t channels) {
  v3_speaker_arrangement arr = channels == 1 ? vst3::kSpeakerMono : channels == 2 ? vst3::kSpeakerStereo : 0;
  v3_speaker_arrangement in = arr, out = arr;
  return vst3::Vtbl(processor_)->set_bus_arrangements(processor_, &in, 1, &out, 1) == vst3::kResultOk;
}

// Calling Stop first lets Start be repeated with new settings. sampleSize_ is kept for Flush and
// sampleRate_ for Run's context. active_ is set only once set_active succeeds, so a failed Start
// leaves Stop nothing to undo. The set_processing result is not checked.
bool HostedPlugin::Start(double sampleRate, int32_t maxBlock, bool doubles) {
  Stop();
  sampleSize_ = doubles ? V3_SAMPLE_64 : V3_SAMPLE_32;
  sampleRate_ = sampleRate;
  v3_process_setup setup{V3_OFFLINE, sampleSize_, maxBlock, sampleRate};
  if (vst3::Vtbl(processor_)->setup_processing(processor_, &setup) != vst3::kResultOk) return false;
  if (vst3::Vtbl(component_)->set_active(component_, 1) != vst3::kResultOk) return false;
  active_ = true;
  vst3::Vtbl(processor_)->set_processing(processor_, 1);
  return true;
}

// active_ turns repeat calls into no-ops, so the destructor can call Stop whether or not Start
// ever succeeded.
void HostedPlugin::Stop() {
  if (!active_) return;
  vst3::Vtbl(processor_)->set_processing(processor_, 0);
  vst3::Vtbl(component_)->set_active(component_, 0);
  active_ = false;
}

// The controller is asked afresh on every call. Indices whose info request fails are skipped, so
// the result can hold fewer entries than get_parameter_count reported.
std::vector<HostParameter> HostedPlugin::Parameters() const {
  std::vector<HostParameter> result;
  const int32_t count = vst3::Vtbl(controller_)->get_parameter_count(controller_);
  for (int32_t i = 0; i < count; ++i) {
    v3_param_info info{};
    if (vst3::Vtbl(controller_)->get_parameter_info(controller_, i, &info) != vst3::kResultOk) continue;
    result.push_back({info.param_id, vst3::Utf16ToUtf8(info.title), vst3::Utf16ToUtf8(info.units),
                      info.step_count, info.default_normalised_value, info.flags});
  }
  return result;
}

// The match is exact and case-sensitive, and the first parameter with that title wins. Every call
// rebuilds the whole parameter list.
std::optional<v3_param_id> HostedPlugin::FindParameter(const std::string& title) const {
  for (const HostParameter& p : Parameters()) {
    if (p.title == title) return p.id;
  }
  return std::nullopt;
}

// The controller learns the value at once, but the processor sees it only in the next Process or
// Flush. If Add returns false, the controller has already been told even though the point was not
// queued.
bool HostedPlugin::QueueChange(v3_param_id id, double normalised, int32_t sampleOffset) {
  vst3::Vtbl(controller_)->set_parameter_normalised(controller_, id, normalised);
  return changes_.Add(id, sampleOffset, normalised);
}

// The controller is not told, so ControllerValue keeps its old value unless the plug-in reports
// the change itself.
bool HostedPlugin::QueueAutomation(v3_param_id id, double normalised, int32_t sampleOffset) {
  return changes_.Add(id, sampleOffset, normalised);
}

double HostedPlugin::PlainToNormalised(v3_param_id id, double plain) const {
  return vst3::Vtbl(controller_)->plain_parameter_to_normalised(controller_, id, plain);
}

// The text goes into a 128-unit UTF-16 buffer before the controller parses it. A parse failure
// gives nullopt rather than 0.
std::optional<double> HostedPlugin::NormalisedFromText(v3_param_id id, const std::string& text) const {
  v3_str_128 utf16{};
  vst3::Utf8ToUtf16(text, utf16);
  double value = 0.0;
  if (vst3::Vtbl(controller_)->get_parameter_value_for_string(controller_, id, utf16, &value) != vst3::kResultOk)
    return std::nullopt;
  return value;
}

// An empty string means the controller could not format the value.
std::string HostedPlugin::TextFromNormalised(v3_param_id id, double normalised) const {
  v3_str_128 utf16{};
  if (vst3::Vtbl(controller_)->get_parameter_string_for_value(controller_, id, normalised, utf16) != vst3::kResultOk)
    return {};
  return vst3::Utf16ToUtf8(utf16);
}

double HostedPlugin::ControllerValue(v3_param_id id) const {
  return vst3::Vtbl(controller_)->get_parameter_normalised(controller_, id);
}

v3_result HostedPlugin::Process(float* const* in, float* const* out, int32_t channels, int32_t frames,
                                const BlockOptions& options, uint64_t* outSilence) {
  // The const_cast removes only the pointer-level const, because the bus structure's buffer fields
  // are non-const.
  return Run(const_cast<float**>(in), const_cast<float**>(out), channels, frames, false, options, outSilence);
}

v3_result HostedPlugin::Process(double* const* in, double* const* out, int32_t channels, int32_t frames,
                                const BlockOptions& options, uint64_t* outSilence) {
  return Run(const_cast<double**>(in), const_cast<double**>(out), channels, frames, true, options, outSilence);
}

// A null in or out pointer leaves that bus out entirely; otherwise each direction gets one bus
// with the given channel count.
v3_result HostedPlugin::Run(void* in, void* out, int32_t channels, int32_t frames, bool doubles,
                            const BlockOptions& options, uint64_t* outSilence) {
  v3_audio_bus_buffers inBus{};
  v3_audio_bus_buffers outBus{};
  inBus.num_channels = channels;
  inBus.channel_silence_bitset = options.inputSilence;
  outBus.num_channels = channels;
  if (doubles) {
    inBus.channel_buffers_64 = static_cast<double**>(in);
    outBus.channel_buffers_64 = static_cast<double**>(out);
  } else {
    inBus.channel_buffers_32 = static_cast<float**>(in);
    outBus.channel_buffers_32 = static_cast<float**>(out);
  }
  v3_process_context context{};
  // Project time is always marked valid, and the playing flag comes from the options.
  context.state = (options.playing ? V3_PROCESS_CTX_PLAYING : 0) | V3_PROCESS_CTX_PROJECT_TIME_VALID;
  context.sample_rate = sampleRate_;
  context.project_time_in_samples = samplePosition_;
  v3_process_data data{};
  data.process_mode = V3_OFFLINE;
  data.symbolic_sample_size = doubles ? V3_SAMPLE_64 : V3_SAMPLE_32;
  data.nframes = frames;
  data.num_input_buses = in != nullptr ? 1 : 0;
  data.num_output_buses = out != nullptr ? 1 : 0;
  data.inputs = in != nullptr ? &inBus : nullptr;
  data.outputs = out != nullptr ? &outBus : nullptr;
  // Changes are attached only when some are queued. They are cleared after the call whatever its
  // result, so each queued point reaches exactly one block.
  data.input_params = changes_.Empty() ? nullptr : changes_.AsChanges();
  data.ctx = options.withContext ? &context : nullptr;
  const v3_result result = vst3::Vtbl(processor_)->process(processor_, &data);
  changes_.Clear();
  // The position advances only while playing; with playing false, every block reports the same
  // project time. For example, three playing blocks of 512 frames starting at 0 put the fourth
  // block at 1536.
  if (options.playing) samplePosition_ += frames;
  // outBus's silence bitset starts at 0, so this reports whatever the plug-in wrote into it, or 0.
  if (outSilence != nullptr) *outSilence = outBus.channel_silence_bitset;
  return result;
}

// This is a zero-frame block with no buses and no process context, using the sample size from the
// last Start. Unlike Run, it passes the change list even when it is empty.
v3_result HostedPlugin::Flush() {
  v3_process_data data{};
  data.symbolic_sample_size = sampleSize_;
  data.input_params = changes_.AsChanges();
  const v3_result result = vst3::Vtbl(processor_)->process(processor_, &data);
  changes_.Clear();
  return result;
}

std::optional<std::vector<uint8_t>> HostedPlugin::SaveState() {
  MemoryStream stream;
  // The component writes into a fresh, empty stream; on success its bytes are copied out.
  if (vst3::Vtbl(component_)->get_state(component_, stream.AsStream()) != vst3::kResultOk) return std::nullopt;
  return stream.Bytes();
}

// The same bytes are read by two streams, each starting at position 0: first by the component,
// then by the controller through set_component_state. The controller is skipped if the component
// refuses. maxTransfer caps how many bytes each stream call moves.
bool HostedPlugin::LoadState(const std::vector<uint8_t>& bytes, int32_t maxTransfer) {
  MemoryStream stream(bytes, maxTransfer);
  if (vst3::Vtbl(component_)->set_state(component_, stream.AsStream()) != vst3::kResultOk) return false;
  MemoryStream again(bytes, maxTransfer);
  return vst3::Vtbl(controller_)->set_component_state(controller_, again.AsStream()) == vst3::kResultOk;
}

void HostedPlugin::SetTrackName(const std::string& name) {
  void* listener = nullptr;
  // If the component does not offer the info listener interface, the call does nothing. The
  // attribute list lives only for this call, and the queried reference is released afterwards.
  if (vst3::QueryInterface(component_, vst3::kInfoListenerIid, &listener) != vst3::kResultOk) return;
  AttributeList list;
  list.SetString(vst3::kChannelNameKey, name);
  auto** typed = static_cast<vst3::InfoListener**>(listener);
  vst3::Vtbl(typed)->set_channel_context_infos(typed, list.AsList());
  vst3::Release(listener);
}

uint32_t HostedPlugin::TailSamples() const { return vst3::Vtbl(processor_)->get_tail_samples(processor_); }

}  // namespace vardel::host
