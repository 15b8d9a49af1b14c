#pragma once
// What the VST3 wrapper needs of a plug-in. The wrapper owns every VST3 detail (buses, sample
// formats, queues, streams, the host-bypass and program parameters); the plug-in behind this
// interface sees double-precision blocks, normalised parameter values and its own state bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/webview/web_view.h"

namespace vardel::vst3 {

struct ParameterDescription {
  std::string title;
  std::string units;         // empty for parameters shown by display texts
  int32_t stepCount = 0;     // 0 for continuous parameters
  bool isList = false;       // the host may show the values as a list
  double defaultNormalised = 0.0;
};

// The host's side of edits the plug-in makes itself (a control moved in its editor), so that the
// host records automation and shows the new value. UI thread.
class HostEdits {
public:
  virtual ~HostEdits() = default;
  virtual void BeginEdit(int32_t index) = 0;
  virtual void PerformEdit(int32_t index, double normalised) = 0;
  virtual void EndEdit(int32_t index) = 0;
};

// The window that holds the editor, as the page's own resize requests reach it. UI thread.
class EditorFrame {
public:
  virtual ~EditorFrame() = default;
  // Asks the host to make the editor width by height pixels; true when the host agreed.
  virtual bool RequestEditorSize(int32_t width, int32_t height) = 0;
};

struct EditorLimits {
  int32_t minWidth = 0;
  int32_t maxWidth = 0;
  int32_t minHeight = 0;
  int32_t maxHeight = 0;
  bool hostMayResize = false;
};

class WrappedPlugin {
public:
  virtual ~WrappedPlugin() = default;

  // Parameters, addressed by index 0..ParameterCount()-1 (the VST3 parameter ID is the index).
  virtual int32_t ParameterCount() const = 0;
  virtual ParameterDescription DescribeParameter(int32_t index) const = 0;
  // Current value as the plug-in stores it (after stepping and limiting), any thread.
  virtual double ParameterNormalised(int32_t index) const = 0;
  // A change sent by the host with a block: store, then notify the plug-in as a host change.
  // Audio thread, before the block; must not allocate.
  virtual void ApplyHostChange(int32_t index, double normalised, int32_t sampleOffset) noexcept = 0;
  virtual double ToPlain(int32_t index, double normalised) const = 0;
  virtual double ToNormalised(int32_t index, double plain) const = 0;
  virtual std::string DisplayText(int32_t index, double normalised) const = 0;
  virtual std::optional<double> NormalisedFromText(int32_t index, std::string_view text) const = 0;

  // The wrapper's edit channel to the host, for the plug-in's lifetime (nullptr disconnects).
  virtual void ConnectHostEdits(HostEdits* /*edits*/) {}

  // Host facts.
  virtual void SetHostName(std::string_view name) = 0;
  virtual void SetTrackName(std::string_view name) = 0;

  // Processing. SetupProcessing runs on a host thread while no block runs; it may allocate.
  virtual void SetupProcessing(double sampleRate, int32_t maxBlockSize) = 0;
  virtual void SetTransportPlaying(bool playing) noexcept = 0;
  // inputs and outputs each hold two channel buffers of at least frames samples, whatever
  // the bus width; connectedInputs (0, 1 or 2) says how many inputs carry audio. The outputs
  // arrive zeroed. frames runs from 1 to the maximum block size of the last set-up: the wrapper
  // slices longer host blocks and drops empty ones (ForEachBlockSlice).
  virtual void ProcessBlock(double* const* inputs, double* const* outputs, int32_t connectedInputs,
                            int32_t frames) noexcept = 0;
  // The host's bypass switch, set before every block. While it is on, the wrapper keeps calling
  // ProcessBlock until HostBypassSettled() says the plug-in is done (a fade into the bypass, for
  // instance) and from then on copies the inputs to the outputs itself. Audio thread.
  virtual void SetHostBypass(bool /*on*/) noexcept {}
  virtual bool HostBypassSettled() const noexcept { return true; }
  virtual uint32_t TailSamples() const = 0;
  virtual uint32_t LatencySamples() const = 0;

  // State: the plug-in's own bytes (the wrapper appends its bypass flag).
  virtual bool WriteState(std::vector<uint8_t>& chunk) = 0;
  // Returns the position after the state, or -1.
  virtual int32_t ReadState(const std::vector<uint8_t>& chunk, int32_t start) = 0;
  // A host state restore has completed: parameter values may be shown wherever they are shown.
  virtual void OnStateRestored() = 0;

  // The editor (UI thread). A plug-in without one offers the host no view.
  virtual bool HasEditor() const { return false; }
  virtual void GetEditorSize(int32_t& width, int32_t& height) const { width = height = 0; }
  virtual void SetEditorSize(int32_t /*width*/, int32_t /*height*/) {}
  virtual EditorLimits GetEditorLimits() const { return {}; }
  // Hands the plug-in the web view that shows its page and the frame that takes its resize
  // requests; the view reports readiness, loads and page messages to the plug-in from then on.
  virtual void AttachEditor(webview::WebView* /*view*/, EditorFrame* /*frame*/) {}
  // Forgets that view (only if it is still the attached one).
  virtual void DetachEditor(webview::WebView* /*view*/) {}
  // One tick of the idle timer, every IdlePeriodMs(): spectrum frames and the like.
  virtual void OnIdleTick() {}
  virtual uint32_t IdlePeriodMs() const { return 50; }
  // The host set a parameter through the edit controller (automation, its own controls): the
  // editor shows the value. UI thread.
  virtual void OnHostParameterSet(int32_t /*index*/, double /*normalised*/) {}

  // Preset slots, the host's program list.
  virtual int32_t PresetCount() const = 0;
  virtual std::string PresetName(int32_t index) const = 0;
  virtual bool RestorePreset(int32_t index) = 0;
};

}  // namespace vardel::vst3
