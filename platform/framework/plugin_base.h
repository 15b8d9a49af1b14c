#pragma once
// The plug-in base class: the one boundary a host-format wrapper (VST3, AAX, the test host) talks
// to. It owns the parameters, the preset slots and the host facts, and reaches the plug-in only
// through the virtual operations below.
//
// Threads (each operation says which may call it):
//   audio  - ProcessAudioBlock; host automation in VST3 (SetParameterValueFromHost before a block)
//   UI     - idle ticks (OnIdleTick), the editor and its page, preset restore from the page
//   host   - set-up (SetSampleRate, SetBlockSize, ResetProcessing), state save and restore
// Parameter values and host facts are atomics, so every reader sees whole values. The preset slots
// are guarded by a short internal lock; the audio thread never touches them.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/framework/byte_chunk.h"
#include "platform/framework/change_source.h"
#include "platform/framework/editor_delegate.h"
#include "platform/framework/host_callbacks.h"
#include "platform/framework/host_identity.h"
#include "platform/framework/instance_info.h"
#include "platform/framework/iparam.h"
#include "platform/framework/plugin_config.h"
#include "platform/framework/preset_slot.h"

namespace vardel {

class PluginBase : public EditorDelegate {
public:
  // Creates config.paramCount parameter objects (uninitialised: the plug-in's constructor
  // initialises them) and config.presetCount empty preset slots. Sample rate 48000 Hz and block
  // size 0 until the host sets processing up.
  PluginBase(const PluginConfig& config, const InstanceInfo& info);
  ~PluginBase() override;

  // ======== Operations the plug-in overrides ========

  // Audio thread. inputs and outputs hold one buffer per channel of the widest channel layout
  // (two for "1-1 2-2"), each at least frames doubles long, even when fewer channels are connected
  // (NInChansConnected tells how many carry audio). The wrapper has already applied the block's
  // parameter changes and converted the host's samples to double. Inputs may be modified in place.
  // The default copies the connected channels through.
  //
  // Every format wrapper keeps one policy for the sizes hosts send (ForEachBlockSlice): frames is 1
  // to GetBlockSize(), the size prepared at set-up. A host block without frames makes no call; a
  // longer one arrives as consecutive calls of at most GetBlockSize() frames, in order, with nothing
  // reset or allocated for it. Only processing set-up changes the block size.
  virtual void ProcessAudioBlock(double** inputs, double** outputs, std::int32_t frames) noexcept;

  // Host thread at processing set-up (after SetSampleRate / SetBlockSize). Never runs during a block.
  virtual void ResetProcessing() {}

  // Audio thread, while the host's bypass switch is on (IsHostBypassed): true once the plug-in has
  // nothing more to do in the bypass, so that the wrapper passes the audio through itself and stops
  // calling ProcessAudioBlock until the switch is released. Until then every block reaches the
  // plug-in, which may fade into the bypass. The default passes through at once.
  virtual bool HostBypassSettled() const noexcept { return true; }

  // A parameter's stored value has just changed (already stepped and limited). sampleOffset is the
  // position of the change in the coming block, or -1. Thread: see EParamSource.
  virtual void HandleParamChange(std::int32_t /*paramIdx*/, EParamSource /*source*/,
                                 std::int32_t /*sampleOffset*/) {}

  // Appends the plug-in's state to chunk; returns true when chunk is not empty afterwards. Host or UI
  // thread, or the constructor. The default writes the raw parameter block.
  virtual bool WriteStateChunk(IByteChunk& chunk);

  // Applies the state that starts at position start of chunk; returns the position after it, or a
  // negative value when nothing could be read there. Host or UI thread. The default reads the raw
  // parameter block and runs the parameter reset with kChangeFromRecall.
  virtual std::int32_t ReadStateChunk(const IByteChunk& chunk, std::int32_t start);

  // UI thread: the last step of every idle tick.
  virtual void SendSpectrumFrame() {}

  // UI or host thread, after a successful preset restore: tells the page every parameter's
  // normalised value. Wrappers extend it to tell their host-side parameter objects as well.
  virtual void OnRestoreState();

  // ======== Parameters ========

  std::int32_t NParams() const noexcept { return static_cast<std::int32_t>(params_.size()); }
  // nullptr for an index out of range.
  IParam* GetParam(std::int32_t paramIdx) noexcept;
  const IParam* GetParam(std::int32_t paramIdx) const noexcept;

  // Host automation: stores the normalised value (through the shape, stepped, limited) and calls
  // HandleParamChange with kChangeFromHost. Out-of-range indices are ignored.
  void SetParameterValueFromHost(std::int32_t paramIdx, double normalized, std::int32_t sampleOffset);

  // A control moved on the page (UI thread): stores the value, tells the host of the edit, then
  // calls HandleParamChange with kChangeFromPage. Nothing is sent back to the page. An edit outside a
  // gesture is wrapped in a gesture of its own, since hosts record automation only inside one.
  void SetParameterValueFromEditor(std::int32_t paramIdx, double normalized);
  void BeginInformHostOfParamChange(std::int32_t paramIdx);
  void EndInformHostOfParamChange(std::int32_t paramIdx);

  // Calls HandleParamChange(i, source, -1) then HandleParamChangeForEditor(i, source) for every
  // parameter in index order.
  void OnParamReset(EParamSource source);
  // Every parameter takes its default value; nothing else happens.
  void DefaultParamValues() noexcept;

  // The raw parameter block: every parameter's plain value as an 8-byte double, in index order.
  bool SerializeParams(IByteChunk& chunk) const;
  // Reads the raw parameter block at start: for each parameter in index order, the next double when
  // 8 bytes remain, otherwise 0.0 and the read stops after that parameter. Each value is stepped and
  // limited. A negative start sets nothing. Returns the position reached (-1 when the block ran
  // short or start was negative). Runs no parameter reset.
  std::int32_t UnserializeParams(const IByteChunk& chunk, std::int32_t start) noexcept;

  // ======== Preset slots (UI or host thread) ========

  std::int32_t NPresets() const noexcept { return static_cast<std::int32_t>(presets_.size()); }
  // The slot's name, or "" for an index out of range.
  std::string GetPresetName(std::int32_t idx) const;
  // A copy of the slot, or an uninitialised slot for an index out of range.
  PresetSlot GetPresetSlot(std::int32_t idx) const;
  std::int32_t GetCurrentPresetIdx() const noexcept { return currentPreset_.load(std::memory_order_relaxed); }

  // Fills nPresets free slots (the first uninitialised ones) with the plug-in's state, from
  // WriteStateChunk, named name or "Empty". Returns false when no slot was free.
  bool MakeDefaultPreset(std::string_view name = {}, std::int32_t nPresets = 1);

  // Fills the first free slot with a raw parameter block made of the given values (one per
  // parameter in index order; whole numbers for Boolean and enumeration parameters are fine).
  // Returns false, changing nothing, when no slot is free.
  template <typename... Values>
  bool MakePreset(std::string_view name, Values... values) {
    static_assert((std::is_arithmetic_v<Values> && ...), "preset values are numbers");
    return MakePresetFromValues(name, {static_cast<double>(values)...});
  }
  bool MakePresetFromValues(std::string_view name, std::initializer_list<double> values);

  // Reads the slot with ReadStateChunk from position 0. A result below 1 fails the restore and
  // leaves the current preset as it was; on success the slot becomes current and OnRestoreState
  // runs. By name: the first slot whose name equals name byte for byte; no such slot fails.
  bool RestorePreset(std::int32_t idx);
  bool RestorePreset(std::string_view name);

  // Writes the plug-in's current state into the current slot and, when newName is not empty,
  // renames the slot (a user-preset file loaded into the current slot).
  void ModifyCurrentPreset(std::string_view newName = {});

  // ======== Host facts (set by the wrapper, read anywhere) ========

  const PluginConfig& GetConfig() const noexcept { return config_; }

  double GetSampleRate() const noexcept { return sampleRate_.load(std::memory_order_relaxed); }
  void SetSampleRate(double sampleRate) noexcept { sampleRate_.store(sampleRate, std::memory_order_relaxed); }
  // The host's announced maximum block size; 0 until processing is set up.
  std::int32_t GetBlockSize() const noexcept { return blockSize_.load(std::memory_order_relaxed); }
  void SetBlockSize(std::int32_t blockSize) noexcept { blockSize_.store(blockSize, std::memory_order_relaxed); }

  std::int32_t NInChansConnected() const noexcept { return inputChannels_.load(std::memory_order_relaxed); }
  std::int32_t NOutChansConnected() const noexcept { return outputChannels_.load(std::memory_order_relaxed); }
  void SetChannelConnections(std::int32_t inputs, std::int32_t outputs) noexcept {
    inputChannels_.store(inputs, std::memory_order_relaxed);
    outputChannels_.store(outputs, std::memory_order_relaxed);
  }

  // Whether the host's transport was playing in the current block, as last reported by the host.
  bool IsTransportPlaying() const noexcept { return transportPlaying_.load(std::memory_order_relaxed); }
  void SetTransportPlaying(bool playing) noexcept { transportPlaying_.store(playing, std::memory_order_relaxed); }

  // The host's own bypass switch (a DAW's bypass button), set by the wrapper before each block.
  bool IsHostBypassed() const noexcept { return hostBypass_.load(std::memory_order_relaxed); }
  void SetHostBypass(bool on) noexcept { hostBypass_.store(on, std::memory_order_relaxed); }

  // Set once, before processing is set up.
  void SetHostName(std::string_view name);
  const std::string& GetHostName() const noexcept { return hostName_; }
  EHost GetHost() const noexcept { return host_; }

  // The host's name for the track the plug-in sits on, as last received ("" when none was given).
  void SetTrackName(std::string_view name);
  std::string GetTrackName() const;

  // Samples of tail the wrapper reports to the host.
  std::int32_t GetTailSize() const noexcept { return tailSize_.load(std::memory_order_relaxed); }
  void SetTailSize(std::int32_t samples) noexcept { tailSize_.store(samples, std::memory_order_relaxed); }
  std::int32_t GetLatency() const noexcept { return config_.latency; }

  // Current editor size in pixels (the configured size at first).
  std::int32_t GetEditorWidth() const noexcept { return editorWidth_; }
  std::int32_t GetEditorHeight() const noexcept { return editorHeight_; }
  void SetEditorSize(std::int32_t width, std::int32_t height) noexcept {
    editorWidth_ = width;
    editorHeight_ = height;
  }

  // The wrapper's services; nullptr (the default) drops the requests. Not owned.
  void SetHostCallbacks(HostCallbacks* callbacks) noexcept { hostCallbacks_ = callbacks; }
  HostCallbacks* GetHostCallbacks() const noexcept { return hostCallbacks_; }

  // ======== Idle ========

  // One tick of the UI thread's idle timer, every kIdleTimerPeriodMs of the deliverable. The wrapper
  // (or a test) drives it; it ends in SendSpectrumFrame. StopIdleTicks waits for a tick in progress
  // on another thread and makes every later tick do nothing, so a plug-in can silence the timer
  // before it releases what the tick reads.
  void OnIdleTick();
  void StopIdleTicks();

private:
  PluginConfig config_;
  std::vector<std::unique_ptr<IParam>> params_;
  std::vector<bool> gestureOpen_;  // UI thread only

  mutable std::mutex presetMutex_;  // guards presets_: held only to copy a slot in or out
  std::vector<PresetSlot> presets_;
  std::atomic<std::int32_t> currentPreset_{0};

  std::atomic<double> sampleRate_{48000.0};
  std::atomic<std::int32_t> blockSize_{0};
  std::atomic<std::int32_t> inputChannels_{0};
  std::atomic<std::int32_t> outputChannels_{0};
  std::atomic<bool> transportPlaying_{false};
  std::atomic<bool> hostBypass_{false};
  std::atomic<std::int32_t> tailSize_{0};
  std::string hostName_;
  EHost host_ = kHostUnknown;
  std::int32_t editorWidth_;
  std::int32_t editorHeight_;
  mutable std::mutex trackNameMutex_;  // the host may tell the name on any of its threads
  std::string trackName_;
  HostCallbacks* hostCallbacks_ = nullptr;
  std::mutex idleMutex_;  // held for a whole tick and by StopIdleTicks
  bool idleStopped_ = false;
};

}  // namespace vardel
