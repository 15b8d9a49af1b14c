/*
 * Implements one VST3 plug-in object that hosts see as component, audio processor, edit
 * controller, context requirements, unit information and info listener at once. Each interface is
 * a Face whose vtable lambdas recover the PluginInstance through Owner and forward to its methods,
 * all sharing one reference count. The host's parameter list is the wrapped plug-in's parameters
 * by index, then a bypass parameter and a program parameter; hostValues_ mirrors the plug-in
 * values for host reads. Audio flows through BlockBridge slice by slice in Process. Program
 * changes and restarts are queued in atomics and run later on the UI thread by DeferredHostWork.
 */
#include "platform/vst3/plugin_instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "platform/framework/block_slices.h"
#include "platform/framework/denormal_flush.h"
#include "platform/vst3/editor_view.h"
#include "platform/vst3/string128.h"

namespace vardel::vst3 {
namespace {

// Every Face begins with its vtable pointer and holds its owner, so the void* self that any vtable
// function receives is that Face.
PluginInstance* Owner(void* self) { return static_cast<PluginInstance::Face*>(self)->owner; }

// A bit for each of a bus's channels, as its silence flags count them (at most 64).
uint64_t AllChannels(int32_t channels) noexcept {
  const int32_t n = std::clamp(channels, 0, 64);
  // Shifting a 64-bit one by 64 is undefined, so a full bus gets all bits directly; 2 channels
  // give binary 11, and 0 give 0.
  return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

v3_result V3_API QueryFace(void* self, const v3_tuid iid, void** obj) { return Owner(self)->QueryInterface(iid, obj); }
uint32_t V3_API RefFace(void* self) { return Owner(self)->AddRef(); }
uint32_t V3_API UnrefFace(void* self) { return Owner(self)->Release(); }
// All faces share these three functions, so a reference taken through any interface counts on the
// one object.
constexpr v3_funknown kUnknown{QueryFace, RefFace, UnrefFace};

v3_result V3_API InitializeFace(void* self, v3_funknown** context) { return Owner(self)->Initialize(context); }
v3_result V3_API TerminateFace(void* self) { return Owner(self)->Terminate(); }
constexpr v3_plugin_base kPluginBase{InitializeFace, TerminateFace};

const v3_component_cpp kComponentVtbl{
    kUnknown,
    kPluginBase,
    {
        [](void*, v3_tuid) -> v3_result { return kResultNotImplemented; },  // no separate controller class
        [](void*, int32_t) -> v3_result { return kResultNotImplemented; },
        [](void* self, int32_t media, int32_t dir) { return Owner(self)->BusCount(media, dir); },
        [](void* self, int32_t media, int32_t dir, int32_t idx, v3_bus_info* info) {
          return Owner(self)->BusInfo(media, dir, idx, info);
        },
        [](void*, v3_routing_info*, v3_routing_info*) -> v3_result { return kResultNotImplemented; },
        [](void* self, int32_t media, int32_t dir, int32_t idx, v3_bool state) {
          return Owner(self)->ActivateBus(media, dir, idx, state != 0);
        },
        [](void* self, v3_bool state) { return Owner(self)->SetActive(state != 0); },
        [](void* self, v3_bstream** stream) { return Owner(self)->SetState(stream); },
        [](void* self, v3_bstream** stream) { return Owner(self)->GetState(stream); },
    }};

const v3_audio_processor_cpp kProcessorVtbl{
    kUnknown,
    {
        [](void* self, v3_speaker_arrangement* in, int32_t nin, v3_speaker_arrangement* out, int32_t nout) {
          return Owner(self)->SetBusArrangements(in, nin, out, nout);
        },
        [](void* self, int32_t dir, int32_t idx, v3_speaker_arrangement* arr) {
          return Owner(self)->BusArrangement(dir, idx, arr);
        },
        [](void*, int32_t size) -> v3_result {
          // Both sample sizes are accepted, because BlockBridge converts either one to doubles.
          return size == V3_SAMPLE_32 || size == V3_SAMPLE_64 ? kResultOk : kResultFalse;
        },
        [](void* self) { return Owner(self)->LatencySamples(); },
        [](void* self, v3_process_setup* setup) { return Owner(self)->SetupProcessing(setup); },
        [](void* self, v3_bool state) { return Owner(self)->SetProcessing(state != 0); },
        [](void* self, v3_process_data* data) { return Owner(self)->Process(data); },
        [](void* self) { return Owner(self)->TailSamples(); },
    }};

const v3_edit_controller_cpp kControllerVtbl{
    kUnknown,
    kPluginBase,
    {
        // One object holds both halves, so the component's state is already applied.
        [](void* self, v3_bstream** stream) -> v3_result {
          if (stream == nullptr) return kResultInvalidArg;
          // Only the host-visible mirror is refreshed from the plug-in; the stream itself is not
          // read.
          Owner(self)->SyncHostValuesFromPlugin();
          return kResultOk;
        },
        [](void*, v3_bstream** stream) -> v3_result { return stream ? kResultOk : kResultInvalidArg; },  // no own state
        [](void*, v3_bstream** stream) -> v3_result { return stream ? kResultOk : kResultInvalidArg; },
        // The reads a host makes from its UI thread to show values: work deferred out of an
        // earlier call runs first, when no run loop of the host runs it.
        [](void* self) {
          Owner(self)->RunDeferredFromHostCall();
          return Owner(self)->ParameterCount();
        },
        [](void* self, int32_t idx, v3_param_info* info) {
          Owner(self)->RunDeferredFromHostCall();
          return Owner(self)->ParameterInfo(idx, info);
        },
        [](void* self, v3_param_id id, double value, v3_str_128 out) {
          Owner(self)->RunDeferredFromHostCall();
          return Owner(self)->StringForValue(id, value, out);
        },
        [](void* self, v3_param_id id, int16_t* text, double* out) {
          // Unlike the display reads around it, this call runs no deferred work.
          return Owner(self)->ValueForString(id, text, out);
        },
        [](void* self, v3_param_id id, double value) { return Owner(self)->ToPlain(id, value); },
        [](void* self, v3_param_id id, double value) { return Owner(self)->ToNormalised(id, value); },
        [](void* self, v3_param_id id) {
          Owner(self)->RunDeferredFromHostCall();
          return Owner(self)->HostParameterValue(id);
        },
        [](void* self, v3_param_id id, double value) { return Owner(self)->SetHostParameterValue(id, value); },
        [](void* self, v3_component_handler** handler) { return Owner(self)->SetComponentHandler(handler); },
        [](void* self, const char* name) { return Owner(self)->CreateView(name); },
    }};

const v3_process_context_requirements_cpp kContextRequirementsVtbl{
    kUnknown,
    {[](void*) -> uint32_t { return V3_PROCESS_CTX_NEED_TRANSPORT_STATE; }},
};

const v3_unit_information_cpp kUnitInfoVtbl{
    kUnknown,
    {
        [](void*) -> int32_t { return 1; },
        [](void* self, int32_t idx, v3_unit_info* info) { return Owner(self)->UnitInfo(idx, info); },
        [](void*) -> int32_t { return 1; },
        [](void* self, int32_t idx, v3_program_list_info* info) { return Owner(self)->ProgramListInfo(idx, info); },
        [](void* self, int32_t list, int32_t program, v3_str_128 name) {
          return Owner(self)->ProgramName(list, program, name);
        },
        [](void*, int32_t, int32_t, const char*, v3_str_128) -> v3_result { return kResultFalse; },
        [](void*, int32_t, int32_t) -> v3_result { return kResultFalse; },
        [](void*, int32_t, int32_t, int16_t, v3_str_128) -> v3_result { return kResultFalse; },
        [](void*) -> int32_t { return kRootUnitId; },
        [](void*, int32_t unit) -> v3_result { return unit == kRootUnitId ? kResultOk : kResultInvalidArg; },
        [](void*, int32_t, int32_t, int32_t, int32_t, int32_t* unit) -> v3_result {
          if (unit == nullptr) return kResultInvalidArg;
          *unit = kRootUnitId;
          return kResultOk;
        },
        [](void*, int32_t, int32_t, v3_bstream**) -> v3_result { return kResultNotImplemented; },
    }};

const InfoListenerVtbl kInfoListenerVtbl{
    kUnknown,
    {[](void* self, v3_attribute_list** list) { return Owner(self)->SetChannelContextInfos(list); }},
};

bool IsAudio(int32_t mediaType) { return mediaType == V3_AUDIO; }

std::string OffOn(double normalised) { return normalised >= 0.5 ? "on" : "off"; }

}  // namespace

PluginInstance::PluginInstance(std::unique_ptr<WrappedPlugin> plugin, EditorViewProgram editorView)
    : component_{&kComponentVtbl, this},
      processor_{&kProcessorVtbl, this},
      controller_{&kControllerVtbl, this},
      contextRequirements_{&kContextRequirementsVtbl, this},
      unitInfo_{&kUnitInfoVtbl, this},
      infoListener_{&kInfoListenerVtbl, this},
      plugin_(std::move(plugin)),
      editorView_(std::move(editorView)),
      pluginParams_(plugin_->ParameterCount()),
      hostValues_(new std::atomic<double>[static_cast<std::size_t>(pluginParams_)]),
      deferred_([](void* self) { static_cast<PluginInstance*>(self)->RunDeferredWork(); }, this) {
  // The mirror is filled before the plug-in is connected for edits, so the first host reads
  // already see the plug-in's values.
  SyncHostValuesFromPlugin();
  plugin_->ConnectHostEdits(this);
}

PluginInstance::~PluginInstance() {
  // Detaching first stops the timers before members go; the plug-in then loses its pointer to this
  // object.
  deferred_.Detach();
  plugin_->ConnectHostEdits(nullptr);
  if (handler_ != nullptr) vst3::Release(handler_);
  if (hostContext_ != nullptr) vst3::Release(hostContext_);
}

void PluginInstance::BeginEdit(int32_t index) {
  if (handler_ != nullptr) Vtbl(handler_)->begin_edit(handler_, static_cast<v3_param_id>(index));
}

void PluginInstance::PerformEdit(int32_t index, double normalised) {
  // The mirror is updated before the host is told, so a host that reads the value back during
  // perform_edit sees the new one.
  if (index >= 0 && index < pluginParams_)
    hostValues_[static_cast<std::size_t>(index)].store(normalised, std::memory_order_relaxed);
  if (handler_ != nullptr) Vtbl(handler_)->perform_edit(handler_, static_cast<v3_param_id>(index), normalised);
}

void PluginInstance::EndEdit(int32_t index) {
  if (handler_ != nullptr) Vtbl(handler_)->end_edit(handler_, static_cast<v3_param_id>(index));
}

v3_result PluginInstance::QueryInterface(const v3_tuid iid, void** obj) {
  if (obj == nullptr) return kResultInvalidArg;
  Face* face = nullptr;
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_base_iid) ||
      v3_tuid_match(iid, v3_component_iid)) {
    face = &component_;
  } else if (v3_tuid_match(iid, v3_audio_processor_iid)) {
    face = &processor_;
  } else if (v3_tuid_match(iid, v3_edit_controller_iid)) {
    face = &controller_;
  } else if (v3_tuid_match(iid, v3_process_context_requirements_iid)) {
    face = &contextRequirements_;
  } else if (v3_tuid_match(iid, v3_unit_information_iid)) {
    face = &unitInfo_;
  } else if (v3_tuid_match(iid, kInfoListenerIid)) {
    face = &infoListener_;
  }
  if (face == nullptr) {
    *obj = nullptr;
    return kResultNoInterface;
  }
  // Each interface handed out carries a reference, which the host gives back through the same
  // face's release.
  AddRef();
  *obj = face;
  return kResultOk;
}

uint32_t PluginInstance::AddRef() noexcept { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t PluginInstance::Release() noexcept {
  const uint32_t left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  // The acq_rel decrement makes every other holder's writes visible to the thread that deletes.
  if (left == 0) delete this;
  return left;
}

// --- IPluginBase -------------------------------------------------------------------------------

v3_result PluginInstance::Initialize(v3_funknown** context) {
  // Single-component hosts may initialise through the component and the controller alike.
  if (initialized_) return kResultOk;
  initialized_ = true;
  // Attach runs before the null check, so a host without a context still gets the module's own
  // timer.
  deferred_.Attach(context);
  if (context == nullptr) return kResultOk;
  // The context stays referenced until Terminate or destruction; CreateView passes it to the
  // editor view as a host service.
  vst3::AddRef(context);
  hostContext_ = context;
  void* app = nullptr;
  if (vst3::QueryInterface(context, v3_host_application_iid, &app) == kResultOk && app != nullptr) {
    auto** host = static_cast<v3_host_application**>(app);
    v3_str_128 name{};
    try {
      if (Vtbl(host)->get_name(host, name) == kResultOk) plugin_->SetHostName(Utf16ToUtf8(name));
    } catch (...) {
      // A host name that cannot be stored leaves the host unidentified.
    }
    vst3::Release(host);
  }
  return kResultOk;
}

v3_result PluginInstance::Terminate() {
  deferred_.Detach();
  if (handler_ != nullptr) {
    vst3::Release(handler_);
    handler_ = nullptr;
  }
  if (hostContext_ != nullptr) {
    vst3::Release(hostContext_);
    hostContext_ = nullptr;
  }
  // Clearing the flag lets a host initialise the object again after terminating it.
  initialized_ = false;
  return kResultOk;
}

// --- IComponent --------------------------------------------------------------------------------

int32_t PluginInstance::BusCount(int32_t mediaType, int32_t direction) const {
  return IsAudio(mediaType) && (direction == V3_INPUT || direction == V3_OUTPUT) ? 1 : 0;
}

v3_result PluginInstance::BusInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info* info) const {
  if (info == nullptr || !IsAudio(mediaType) || index != 0 || (direction != V3_INPUT && direction != V3_OUTPUT))
    return kResultInvalidArg;
  std::memset(info, 0, sizeof(*info));
  info->media_type = V3_AUDIO;
  info->direction = direction;
  // channels_ follows the last accepted arrangement, so both buses report the same count.
  info->channel_count = channels_;
  Utf8ToUtf16(direction == V3_INPUT ? "Input" : "Output", info->bus_name);
  info->bus_type = V3_MAIN;
  info->flags = V3_DEFAULT_ACTIVE;
  return kResultOk;
}

v3_result PluginInstance::ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool state) {
  if (!IsAudio(mediaType) || index != 0) return kResultInvalidArg;
  if (direction == V3_INPUT) {
    inputBusActive_ = state;
  } else if (direction == V3_OUTPUT) {
    outputBusActive_ = state;
  } else {
    return kResultInvalidArg;
  }
  return kResultOk;
}

v3_result PluginInstance::SetActive(bool state) {
  // Only recorded here: SetBusArrangements and SetupProcessing refuse changes while it is set.
  active_.store(state, std::memory_order_release);
  return kResultOk;
}

v3_result PluginInstance::GetState(v3_bstream** stream) {
  if (stream == nullptr) return kResultInvalidArg;
  try {
    std::vector<uint8_t> chunk;
    const bool written = plugin_->WriteState(chunk);
    const int32_t flag = hostBypass_.load() ? 1 : 0;
    uint8_t flagBytes[4];
    std::memcpy(flagBytes, &flag, 4);  // little-endian machines: the stored byte order
    // The bypass flag follows the plug-in's chunk as a 4-byte trailer, which SetState finds at the
    // position ReadState returns.
    chunk.insert(chunk.end(), flagBytes, flagBytes + 4);
    std::size_t done = 0;
    while (done < chunk.size()) {
      // Writes go in pieces of at most 1 GiB so each size fits int32_t; a stream that writes
      // nothing ends the loop with kResultFalse instead of spinning.
      const auto ask = static_cast<int32_t>(std::min<std::size_t>(chunk.size() - done, 1u << 30));
      int32_t wrote = 0;
      if (Vtbl(stream)->write(stream, chunk.data() + done, ask, &wrote) != kResultOk || wrote <= 0) return kResultFalse;
      // The min stops a stream that reports more bytes than asked from pushing done past the
      // chunk.
      done += static_cast<std::size_t>(std::min(wrote, ask));
    }
    return written ? kResultOk : kResultFalse;
  } catch (...) {
    return kResultInternalError;
  }
}

v3_result PluginInstance::SetState(v3_bstream** stream) {
  if (stream == nullptr) return kResultInvalidArg;
  // A state larger than this is not ours; stop before a broken stream exhausts memory.
  constexpr std::size_t kMaxStateBytes = std::size_t{1} << 28;
  try {
    std::vector<uint8_t> chunk;
    uint8_t block[128];
    // Streams may return fewer bytes than asked before their end: read until one returns none.
    for (;;) {
      int32_t got = 0;
      if (Vtbl(stream)->read(stream, block, sizeof block, &got) != kResultOk || got <= 0) break;
      // The min stops a stream that claims more than 128 bytes from being read past block.
      chunk.insert(chunk.end(), block, block + std::min<int32_t>(got, sizeof block));
      if (chunk.size() > kMaxStateBytes) return kResultFalse;
    }
    const int32_t pos = plugin_->ReadState(chunk, 0);
    // The trailer must fit after the plug-in's data: in a 100-byte chunk, a plug-in part ending at
    // 96 leaves exactly 4 bytes, while one ending at 98 fails.
    if (pos < 0 || static_cast<int64_t>(pos) + 4 > static_cast<int64_t>(chunk.size())) return kResultFalse;
    int32_t flag = 0;
    std::memcpy(&flag, chunk.data() + pos, 4);
    // Only once the trailer is found are the mirror and the bypass updated and the plug-in told
    // its state was restored.
    SyncHostValuesFromPlugin();
    hostBypass_.store(flag != 0);
    plugin_->OnStateRestored();
    return kResultOk;
  } catch (...) {
    return kResultInternalError;
  }
}

// --- IAudioProcessor ---------------------------------------------------------------------------

v3_result PluginInstance::SetBusArrangements(const v3_speaker_arrangement* inputs, int32_t numInputs,
                                             const v3_speaker_arrangement* outputs, int32_t numOutputs) {
  if (active_.load(std::memory_order_acquire)) return kResultFalse;
  if (numInputs != 1 || numOutputs != 1 || inputs == nullptr || outputs == nullptr) return kResultFalse;
  // A mono input with a stereo output, for example, is refused; the host must offer a matching
  // pair.
  if (inputs[0] != outputs[0]) return kResultFalse;  // "1-1 2-2": as many outputs as inputs
  if (inputs[0] == kSpeakerMono) {
    channels_ = 1;
  } else if (inputs[0] == kSpeakerStereo) {
    channels_ = 2;
  } else {
    return kResultFalse;
  }
  return kResultOk;
}

v3_result PluginInstance::BusArrangement(int32_t direction, int32_t index, v3_speaker_arrangement* arrangement) const {
  if (arrangement == nullptr || index != 0 || (direction != V3_INPUT && direction != V3_OUTPUT))
    return kResultInvalidArg;
  *arrangement = channels_ == 1 ? kSpeakerMono : kSpeakerStereo;
  return kResultOk;
}

v3_result PluginInstance::SetupProcessing(const v3_process_setup* setup) {
  if (setup == nullptr) return kResultInvalidArg;
  // Buffers are resized here; a host must not do this while the processor is active.
  if (active_.load(std::memory_order_acquire)) return kResultFalse;
  // The negated comparison also rejects a NaN rate, which fails every comparison.
  if (!(setup->sample_rate > 0.0) || !std::isfinite(setup->sample_rate) || setup->max_block_size <= 0)
    return kResultInvalidArg;
  if (setup->symbolic_sample_size != V3_SAMPLE_32 && setup->symbolic_sample_size != V3_SAMPLE_64) return kResultFalse;
  try {
    sampleSize_ = setup->symbolic_sample_size;
    // Prepare may allocate, which is why the active check comes first and why an exception becomes
    // kResultOutOfMemory.
    bridge_.Prepare(setup->max_block_size);
    plugin_->SetupProcessing(setup->sample_rate, setup->max_block_size);
  } catch (...) {
    return kResultOutOfMemory;
  }
  return kResultOk;
}

v3_result PluginInstance::SetProcessing(bool state) {
  processing_.store(state, std::memory_order_release);
  return kResultOk;
}

v3_result PluginInstance::Process(v3_process_data* data) noexcept {
  if (data == nullptr) return kResultInvalidArg;
  // The guard lives for the whole call, so parameter handling and every slice run under it.
  ScopedDenormalFlush denormals;
  ApplyParameterChanges(data->input_params);
  // The exchange consumes the request, so each program change is announced in one block only.
  if (announceValues_.exchange(false, std::memory_order_acq_rel)) AnnounceParameterValues(data->output_params);
  if (data->ctx != nullptr) plugin_->SetTransportPlaying((data->ctx->state & V3_PROCESS_CTX_PLAYING) != 0);

  const int32_t frames = data->nframes;
  const bool doubles = data->symbolic_sample_size == V3_SAMPLE_64;
  // An inactive or absent bus is treated as missing: its inputs read as zeros and nothing is
  // written out.
  const v3_audio_bus_buffers* in = data->num_input_buses > 0 && inputBusActive_ ? data->inputs : nullptr;
  v3_audio_bus_buffers* out = data->num_output_buses > 0 && outputBusActive_ ? data->outputs : nullptr;
  // The flags start from every channel of the bus, and each audible channel's bit is then taken
  // out.
  const uint64_t outputChannels = out == nullptr ? 0 : AllChannels(out->num_channels);

  // A call without frames is a parameter flush and gets no slice. Before any set-up there is
  // nothing to process with, and the whole block is silence.
  const bool prepared = bridge_.MaxFrames() > 0;
  const bool bypass = hostBypass_.load(std::memory_order_relaxed);
  plugin_->SetHostBypass(bypass);
  uint64_t audible = 0;
  // Slices are bounded by MaxFrames, the length of the bridge's buffers; before set-up, the
  // block's own length is the bound, since nothing is buffered.
  ForEachBlockSlice(frames, prepared ? bridge_.MaxFrames() : frames, [&](int32_t offset, int32_t n) {
    if (!prepared) {
      BlockBridge::SilenceBus(out, doubles, offset, n);
    } else {
      const int32_t connected = bridge_.LoadInputs(in, doubles, offset, n);
      bridge_.ClearOutputs(n);
      // The plug-in fades into the host's bypass; once it has, the audio passes untouched.
      if (bypass && plugin_->HostBypassSettled()) {
        bridge_.CopyInputsToOutputs(n);
      } else {
        plugin_->ProcessBlock(bridge_.Inputs(), bridge_.Outputs(), connected, n);
      }
      // audible accumulates across slices, so a channel counts as audible if any slice wrote a
      // nonzero sample to it.
      audible |= bridge_.StoreOutputs(out, doubles, offset, n);
    }
    // The flags are rewritten after every slice, so on return they reflect all slices so far.
    if (out != nullptr) out->channel_silence_bitset = outputChannels & ~audible;
  });
  return kResultOk;
}

void PluginInstance::ApplyParameterChanges(v3_param_changes** changes) noexcept {
  if (changes == nullptr) return;
  const int32_t queues = Vtbl(changes)->get_param_count(changes);
  for (int32_t q = 0; q < queues; ++q) {
    v3_param_value_queue** queue = Vtbl(changes)->get_param_data(changes, q);
    if (queue == nullptr) continue;
    const v3_param_id id = Vtbl(queue)->get_param_id(queue);
    const int32_t points = Vtbl(queue)->get_point_count(queue);
    if (points <= 0) continue;
    // Only the last value of each parameter in a block matters to this plug-in.
    int32_t offset = 0;
    double value = 0.0;
    // Non-finite values are skipped, and the rest are clamped into [0, 1] before reaching the
    // plug-in.
    if (Vtbl(queue)->get_point(queue, points - 1, &offset, &value) != kResultOk || !std::isfinite(value)) continue;
    value = std::clamp(value, 0.0, 1.0);
    if (IsPluginParameter(id)) {
      plugin_->ApplyHostChange(static_cast<int32_t>(id), value, offset);
      // The mirror takes the value the plug-in reports after applying the change, not the host's
      // raw value.
      hostValues_[id].store(plugin_->ParameterNormalised(static_cast<int32_t>(id)), std::memory_order_relaxed);
    } else if (id == kHostBypassParamId) {
      // Any value of 0.5 or more means bypassed, so 0.49 is off and 0.5 is on.
      hostBypass_.store(value >= 0.5, std::memory_order_relaxed);
    } else if (id == kProgramParamId) {
      const int32_t program = ProgramFromNormalised(value);
      // The host usually selected the program through the controller already. A restore parses
      // and allocates, so the audio thread only passes the request on to the UI thread.
      if (program != currentProgram_.load()) {
        requestedProgram_.store(program, std::memory_order_release);
        deferred_.Request();
      }
    }
  }
}

// A preset restore changed every value behind the host's back. Besides the restart (which some
// hosts only receive while their UI loop runs), the block's output queue tells hosts that follow
// it (Ardour updates its controls from it) at once.
void PluginInstance::AnnounceParameterValues(v3_param_changes** changes) noexcept {
  if (changes == nullptr) return;
  auto announce = [changes](v3_param_id id, double value) {
    int32_t index = 0;
    v3_param_value_queue** queue = Vtbl(changes)->add_param_data(changes, &id, &index);
    // Each value is placed at sample offset 0 of the block.
    if (queue != nullptr) Vtbl(queue)->add_point(queue, 0, value, &index);
  };
  // Besides this loop, only the program value is announced; the bypass is not.
  for (v3_param_id id = 0; IsPluginParameter(id); ++id) announce(id, hostValues_[id].load(std::memory_order_relaxed));
  announce(kProgramParamId, HostParameterValue(kProgramParamId));
}

// --- IEditController ---------------------------------------------------------------------------

int32_t PluginInstance::ParameterCount() const { return pluginParams_ + 2; }

v3_result PluginInstance::ParameterInfo(int32_t index, v3_param_info* info) const {
  if (info == nullptr || index < 0 || index >= ParameterCount()) return kResultInvalidArg;
  std::memset(info, 0, sizeof(*info));
  info->unit_id = kRootUnitId;
  try {
    // Index order is plug-in parameters first, then bypass, then program; with 10 plug-in
    // parameters, index 10 is bypass and index 11 is program.
    if (index < pluginParams_) {
      const ParameterDescription d = plugin_->DescribeParameter(index);
      // Plug-in parameters use their index as ID, which the hostValues_[id] lookups elsewhere rely
      // on.
      info->param_id = static_cast<v3_param_id>(index);
      Utf8ToUtf16(d.title, info->title);
      Utf8ToUtf16(d.title, info->short_title);
      Utf8ToUtf16(d.units, info->units);
      info->step_count = d.stepCount;
      info->default_normalised_value = d.defaultNormalised;
      info->flags = V3_PARAM_CAN_AUTOMATE | (d.isList ? V3_PARAM_IS_LIST : 0);
    } else if (index == pluginParams_) {
      info->param_id = kHostBypassParamId;
      Utf8ToUtf16("Bypass", info->title);
      Utf8ToUtf16("Bypass", info->short_title);
      info->step_count = 1;
      info->flags = V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_BYPASS;
    } else {
      info->param_id = kProgramParamId;
      Utf8ToUtf16("Program", info->title);
      Utf8ToUtf16("Program", info->short_title);
      // N presets give N-1 steps, so 5 presets give step_count 4, and no presets give 0.
      info->step_count = std::max(plugin_->PresetCount() - 1, 0);
      info->flags = V3_PARAM_IS_LIST | V3_PARAM_PROGRAM_CHANGE;
    }
  } catch (...) {
    return kResultInternalError;
  }
  return kResultOk;
}

v3_result PluginInstance::StringForValue(v3_param_id id, double normalised, int16_t* out) const {
  if (out == nullptr || !std::isfinite(normalised)) return kResultInvalidArg;
  normalised = std::clamp(normalised, 0.0, 1.0);
  try {
    std::string text;
    if (IsPluginParameter(id)) {
      text = plugin_->DisplayText(static_cast<int32_t>(id), normalised);
    } else if (id == kHostBypassParamId) {
      text = OffOn(normalised);
    } else if (id == kProgramParamId) {
      text = plugin_->PresetName(ProgramFromNormalised(normalised));
    } else {
      return kResultInvalidArg;
    }
    Utf8ToUtf16(text, out, kString128Units);
  } catch (...) {
    return kResultInternalError;
  }
  return kResultOk;
}

v3_result PluginInstance::ValueForString(v3_param_id id, const int16_t* text, double* out) const {
  if (text == nullptr || out == nullptr) return kResultInvalidArg;
  try {
    const std::string utf8 = Utf16ToUtf8(text, kString128Units);
    if (IsPluginParameter(id)) {
      const std::optional<double> value = plugin_->NormalisedFromText(static_cast<int32_t>(id), utf8);
      if (!value) return kResultFalse;
      *out = *value;
      return kResultOk;
    }
    if (id == kHostBypassParamId) {
      // Accepts exactly the words OffOn produces, plus the digits 0 and 1.
      if (utf8 == "off" || utf8 == "0") {
        *out = 0.0;
        return kResultOk;
      }
      if (utf8 == "on" || utf8 == "1") {
        *out = 1.0;
        return kResultOk;
      }
      return kResultFalse;
    }
    if (id == kProgramParamId) {
      const int32_t count = plugin_->PresetCount();
      for (int32_t i = 0; i < count; ++i) {
        if (plugin_->PresetName(i) == utf8) {
          *out = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
          return kResultOk;
        }
      }
      return kResultFalse;
    }
  } catch (...) {
    return kResultInternalError;
  }
  // Reached only for an ID that is neither a plug-in parameter, the bypass nor the program.
  return kResultInvalidArg;
}

double PluginInstance::ToPlain(v3_param_id id, double normalised) const {
  // Non-finite input becomes 0 rather than an error, since this call can only return a value.
  normalised = std::isfinite(normalised) ? std::clamp(normalised, 0.0, 1.0) : 0.0;
  if (IsPluginParameter(id)) return plugin_->ToPlain(static_cast<int32_t>(id), normalised);
  if (id == kHostBypassParamId) return normalised >= 0.5 ? 1.0 : 0.0;
  if (id == kProgramParamId) return ProgramFromNormalised(normalised);
  return normalised;
}

double PluginInstance::ToNormalised(v3_param_id id, double plain) const {
  if (!std::isfinite(plain)) return 0.0;
  if (IsPluginParameter(id)) return std::clamp(plugin_->ToNormalised(static_cast<int32_t>(id), plain), 0.0, 1.0);
  if (id == kHostBypassParamId) return plain >= 0.5 ? 1.0 : 0.0;
  if (id == kProgramParamId) {
    // last is at least 1, so there is no division by zero; with 5 presets, plain 3 gives 3/4 =
    // 0.75.
    const int32_t last = std::max(plugin_->PresetCount() - 1, 1);
    return std::clamp(std::round(plain), 0.0, static_cast<double>(last)) / last;
  }
  return std::clamp(plain, 0.0, 1.0);
}

double PluginInstance::HostParameterValue(v3_param_id id) const {
  if (IsPluginParameter(id)) return hostValues_[id].load(std::memory_order_relaxed);
  if (id == kHostBypassParamId) return hostBypass_.load() ? 1.0 : 0.0;
  if (id == kProgramParamId) {
    const int32_t last = plugin_->PresetCount() - 1;
    // With 4 presets and program 3 this reports 3/3 = 1.0; with at most one preset it reports 0.
    return last > 0 ? static_cast<double>(currentProgram_.load()) / last : 0.0;
  }
  return 0.0;
}

v3_result PluginInstance::SetHostParameterValue(v3_param_id id, double normalised) {
  if (!std::isfinite(normalised)) return kResultInvalidArg;
  normalised = std::clamp(normalised, 0.0, 1.0);
  if (IsPluginParameter(id)) {
    // The host's side only: the value reaches the plug-in with the next block's changes. The
    // editor shows it at once.
    hostValues_[id].store(normalised, std::memory_order_relaxed);
    try {
      plugin_->OnHostParameterSet(static_cast<int32_t>(id), normalised);
    } catch (...) {
    }
    return kResultOk;
  }
  if (id == kHostBypassParamId) {
    hostBypass_.store(normalised >= 0.5);
    return kResultOk;
  }
  if (id == kProgramParamId) {
    try {
      // The program is restored at once, inside the host's call, but the restart it requests still
      // waits for deferred work.
      return SelectProgram(ProgramFromNormalised(normalised), true) ? kResultOk : kResultFalse;
    } catch (...) {
      return kResultInternalError;
    }
  }
  return kResultInvalidArg;
}

v3_result PluginInstance::SetComponentHandler(v3_component_handler** handler) {
  // The new handler is referenced before the old one is released, so passing the same handler
  // again keeps it alive.
  if (handler != nullptr) vst3::AddRef(handler);
  if (handler_ != nullptr) vst3::Release(handler_);
  handler_ = handler;
  // Some hosts (Ardour) offer their run loop through the handler rather than the context.
  deferred_.FindRunLoop(handler);
  return kResultOk;
}

void PluginInstance::RunDeferredFromHostCall() { deferred_.RunFromHostCall(); }

void PluginInstance::RunDeferredWork() {
  // -1 marks no request; the exchange takes the request and clears it in one step, so a request
  // the audio thread makes meanwhile is kept for the next run.
  const int32_t program = requestedProgram_.exchange(-1, std::memory_order_acq_rel);
  if (program >= 0 && program != currentProgram_.load()) {
    try {
      SelectProgram(program, true);
    } catch (...) {
      // A restore that runs out of memory leaves the current program as it was.
    }
  }
  const int32_t flags = restartFlags_.exchange(0, std::memory_order_acq_rel);
  // Restarts gathered from several program changes go out as one call with their flags ORed
  // together.
  if (flags != 0 && handler_ != nullptr) Vtbl(handler_)->restart_component(handler_, flags);
}

void PluginInstance::SyncHostValuesFromPlugin() {
  for (int32_t i = 0; i < pluginParams_; ++i)
    hostValues_[static_cast<std::size_t>(i)].store(std::clamp(plugin_->ParameterNormalised(i), 0.0, 1.0),
                                                   std::memory_order_relaxed);
}

int32_t PluginInstance::ProgramFromNormalised(double normalised) const {
  const int32_t last = std::max(plugin_->PresetCount() - 1, 0);
  // Rounds to the nearest preset: with 5 presets, 0.6 gives lround(2.4) = 2; with no presets,
  // every value gives 0.
  return static_cast<int32_t>(std::lround(std::clamp(normalised, 0.0, 1.0) * last));
}

bool PluginInstance::SelectProgram(int32_t program, bool notifyHost) {
  // Out-of-range programs, including every program when the plug-in has no presets, fail before
  // the plug-in is touched.
  if (program < 0 || program >= plugin_->PresetCount()) return false;
  if (!plugin_->RestorePreset(program)) return false;
  currentProgram_.store(program);
  SyncHostValuesFromPlugin();
  // The flag makes the next Process call announce every new value through the block's output
  // queue.
  announceValues_.store(true, std::memory_order_release);
  // Never from inside the host's call: the host may hold a lock that its restart takes again.
  if (notifyHost) {
    restartFlags_.fetch_or(V3_RESTART_PARAM_VALUES_CHANGED, std::memory_order_acq_rel);
    deferred_.Request();
  }
  return true;
}

v3_plugin_view** PluginInstance::CreateView(const char* name) {
  // Only the view named "editor" is offered, and only when the plug-in has an editor.
  if (name == nullptr || std::strcmp(name, "editor") != 0 || !plugin_->HasEditor()) return nullptr;
  try {
    // The handler is passed as a plain FUnknown so the view can look for a run loop behind it.
    return CreateEditorView(*this, *plugin_, {hostContext_, reinterpret_cast<v3_funknown**>(handler_)}, editorView_);
  } catch (...) {
    return nullptr;
  }
}

// --- IUnitInfo ---------------------------------------------------------------------------------

v3_result PluginInstance::UnitInfo(int32_t index, v3_unit_info* info) const {
  if (info == nullptr || index != 0) return kResultInvalidArg;
  std::memset(info, 0, sizeof(*info));
  info->id = kRootUnitId;
  // -1 marks the root as having no parent unit.
  info->parent_unit_id = -1;
  Utf8ToUtf16("Root", info->name);
  info->program_list_id = kProgramListId;
  return kResultOk;
}

v3_result PluginInstance::ProgramListInfo(int32_t index, v3_program_list_info* info) const {
  if (info == nullptr || index != 0) return kResultInvalidArg;
  std::memset(info, 0, sizeof(*info));
  info->id = kProgramListId;
  Utf8ToUtf16("Presets", info->name);
  info->programCount = plugin_->PresetCount();
  return kResultOk;
}

v3_result PluginInstance::ProgramName(int32_t listId, int32_t program, int16_t* name) const {
  if (name == nullptr || listId != kProgramListId || program < 0 || program >= plugin_->PresetCount())
    return kResultInvalidArg;
  try {
    Utf8ToUtf16(plugin_->PresetName(program), name, kString128Units);
  } catch (...) {
    return kResultInternalError;
  }
  return kResultOk;
}

// --- IInfoListener -----------------------------------------------------------------------------

v3_result PluginInstance::SetChannelContextInfos(v3_attribute_list** list) {
  if (list == nullptr) return kResultInvalidArg;
  v3_str_128 name{};
  // A list without the channel name leaves the track name unchanged and still returns kResultOk.
  if (Vtbl(list)->get_string(list, kChannelNameKey, name, sizeof name) == kResultOk) {
    try {
      plugin_->SetTrackName(Utf16ToUtf8(name));
    } catch (...) {
      return kResultInternalError;
    }
  }
  return kResultOk;
}

}  // namespace vardel::vst3
