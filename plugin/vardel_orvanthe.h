#pragma once
// VardelOrvanthe: the plug-in. One object per instance a host creates; it learns the narrow
// resonant peaks of its input and cuts them with up to kBandCount bell bands.
//
// The framework base (PluginBase, with its web-view editor) reaches it only through the overrides below. Members stand in the
// order in which they are created; the destructor releases them in reverse.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/complex_fft.h"
#include "dsp/eq_band.h"
#include "dsp/half_band_oversampler.h"
#include "dsp/spectrum_peak_finder.h"
#include "platform/framework/web_view_editor_delegate.h"
#include "plugin/analysis_state.h"
#include "plugin/cut_curve_evaluator.h"
#include "plugin/deliverables.h"
#include "plugin/first_sound_gate.h"
#include "plugin/learned_state_snapshot.h"
#include "plugin/processing_lock.h"
#include "plugin/published_spectrum.h"
#include "plugin/sample_history.h"
#include "plugin/state_document.h"

namespace vardel {

struct VardelOrvantheTestAccess;

// Not final: the AAX deliverable's plug-in class adds its view interface to it.
class VardelOrvanthe : public WebViewEditorDelegate {
public:
  // Runs the seven construction steps: configuration and base, members, parameters, page-load hook,
  // colour preference, analysis state, preset slots. Throws (after releasing everything built so
  // far) when memory runs out. The deliverable decides the version the instance reports.
  explicit VardelOrvanthe(const InstanceInfo& info, const DeliverableConfig& deliverable = BuildDeliverableConfig());
  ~VardelOrvanthe() override;
  VardelOrvanthe(const VardelOrvanthe&) = delete;
  VardelOrvanthe& operator=(const VardelOrvanthe&) = delete;

  // ---- Overrides of the framework, in the order of their slots ----
  void HandleParentResize(std::int32_t /*width*/, std::int32_t /*height*/) override {}
  void HandleEditorOpened() override;
  void HandleEditorClosed() override {}
  void HandleParamChange(std::int32_t paramIdx, EParamSource source, std::int32_t sampleOffset) override;
  void HandleParamChangeForEditor(std::int32_t /*paramIdx*/, EParamSource /*source*/) override {}
  bool HandleEditorMessage(std::int32_t msgTag, std::int32_t ctrlTag, std::int32_t dataSize,
                           const void* data) override;
  bool WriteStateChunk(IByteChunk& chunk) override;
  std::int32_t ReadStateChunk(const IByteChunk& chunk, std::int32_t start) override;
  void SendSpectrumFrame() override;
  void ProcessAudioBlock(double** inputs, double** outputs, std::int32_t frames) noexcept override;
  void ResetProcessing() override;
  // The host's bypass fades like "Bypass"; once the fade has ended the wrapper passes the audio.
  bool HostBypassSettled() const noexcept override { return switchesAtRest && bypassMix >= 1.0; }

  // The deliverable this instance speaks for (version, frame frequencies, ...).
  const DeliverableConfig& GetDeliverable() const noexcept { return deliverable; }

  // ---- Calls for other threads (see plugin/processing_lock.h for the rules) ----
  // Starts a new learning from empty analysis, as a whole between two blocks.
  void RestartLearning();
  // What learning has set up, copied in one short guarded phase.
  LearnedStateSnapshot TakeLearnedStateSnapshot() const;
  // The magnitudes of the last input and output analyses; readable at any time, value by value.
  const PublishedSpectrum& PublishedInputSpectrum() const noexcept { return inputSpectrumPublished; }
  const PublishedSpectrum& PublishedOutputSpectrum() const noexcept { return outputSpectrumPublished; }

  // ---- Colour preference ----
  // The mode stored in "preferences.json" in the settings folder (creating the folder when missing);
  // kUiModeAuto when there is none.
  std::int32_t ReadPreferences();
  // Replaces "preferences.json" with {"dark":mode}, under SettingsFileLock.
  void WritePreferences(std::int32_t mode);

  // ---- User presets (UI thread) ----
  // Refills the list of user presets from the settings folder (creating the folder when missing).
  void ScanUserPresets();
  // Writes the current state as the user preset name (a whole file or nothing). False when the
  // name is refused or the file could not be written.
  bool SaveUserPreset(std::string_view name);
  // Applies the user preset name into the current preset slot. False when the name is refused or
  // the file is missing, unreadable or not a preset of this plug-in.
  bool LoadUserPreset(std::string_view name);

private:
  friend struct VardelOrvantheTestAccess;

  const DeliverableConfig& deliverable;

  // Editor messages (UI thread).
  void SendPluginInfo();
  void SendUserPresetList();
  void LoadFactoryPreset(std::string_view name);
  void SavePreferencesFromPage(std::string_view text);
  void ResizeEditorFromPageText(std::string_view text);

  // Phases of a block (process_block.cpp, learning.cpp), in the order ProcessAudioBlock runs them;
  // all run with processingLock held.
  // The host's channels, block size and transport; false when the block is done already (audio
  // passed through because no set-up exists).
  bool FollowHostSetUp(double** inputs, double** outputs, std::int32_t connected, std::int32_t frames) noexcept;
  // Everything after the set-up, for a block of 1 to the prepared block size.
  void ProcessPreparedBlock(double** inputs, double** outputs, std::int32_t connected, std::int32_t frames) noexcept;
  // A stop ends "From Play to Stop" learning once it has lasted kStopSettleSeconds, and only when
  // the run has analysed sound.
  void WatchTransport(std::int32_t frames) noexcept;
  void RecordInput(double* const* inputs, std::int32_t frames) noexcept;
  // True when the bypass ("Bypass" or the host's) has faded in completely and the block passed
  // through.
  bool PassBypassedBlock(double** inputs, double** outputs, std::int32_t connected, std::int32_t frames,
                         bool bypass) noexcept;
  void ClearNonFiniteInput(double* const* inputs, std::int32_t frames) noexcept;
  // Whether this block completes an analysis hop.
  bool CountTowardHop(std::int32_t frames) noexcept;
  void AnalyseInput() noexcept;
  // The "Auto" countdown for a block of frames, then the bands from the peaks found so far until
  // learning completes.
  void LearnFromAnalysis(std::int32_t frames) noexcept;
  void RunAutoCountdown(std::int32_t frames) noexcept;
  // Sets the "Auto" countdown to the blocks of the announced size in its ten seconds.
  void ArmAutoCountdown() noexcept;
  void SetBandsFromPeaks() noexcept;
  void RecordAndAnalyseOutput(double* const* outputs, std::int32_t frames, bool analysed) noexcept;
  // The dry copy, filtering with the learned bands (from the block in which learning completes),
  // "Delta" and the fade of "Bypass".
  void RenderBlock(double** inputs, std::int32_t frames, bool bypass) noexcept;
  void FilterSlice(eqBand* const* active, std::size_t activeCount, double* const* channels, std::int32_t n) noexcept;
  // UI thread, when frames become wanted: the output spectrum of the current output history, so
  // that the first frame already shows it. Copies the history in a short guarded phase.
  void CatchUpOutputSpectrum();
  // "Effect amount" as the factor of every learned cut, 0 to 1.
  double EffectAmountScale() const noexcept;

  // At construction: buffers, peak finder and bands at the framework's current sample rate.
  void BuildAnalysisState();
  // What the state writer reads of the bands and learned gains. Must not overlap a block.
  std::array<StateFilterEntry, kBandCount> SnapshotFilters() const;
  // Applies a complete state document. Must not overlap a block.
  void ApplyStatePlan(const StateReadPlan& plan);

  // Counters, flags and plain members. Those that other threads write or read while blocks run
  // (page and host parameter changes, spectrum frames, state restore) are atomics.
  std::int32_t channelCount = 0;
  std::int32_t blockSize = 0;
  std::atomic<std::int32_t> sampleRate{0};
  std::int32_t learnCountdown = 0;
  std::int32_t countdownFrames = 0;  // frames counted toward the countdown's next whole block
  std::int32_t lastPeakCount = 0;
  std::atomic<std::int32_t> learnMode{kLearnModeAuto};
  std::int32_t hopCounter = 0;
  std::int32_t dryBufferFactor = 1;
  bool wasPlaying = false;  // the transport has played since the last stop that lasted
  // The transport stopped after playing and has stayed stopped for stoppedSamples so far; when the
  // previous block arrived.
  bool stopPending = false;
  std::int64_t stoppedSamples = 0;
  std::chrono::steady_clock::time_point lastBlockTime{};
  // Where the "Bypass" and "Delta" crossfades stand, 0 off to 1 on (audio thread only).
  double bypassMix = 0.0;
  double deltaMix = 0.0;
  bool bandsSatOut = false;      // blocks may have passed by a bypass without the bands
  bool switchesAtRest = false;   // false until the first block after a reset has placed them
  std::atomic<bool> deltaOn{false};
  std::atomic<bool> bypassOn{false};
  std::atomic<bool> filtersSetup{false};
  std::atomic<bool> learningComplete{false};
  std::atomic<bool> curveDirty{true};
  // A web view receives the spectrum frames: only then is the output analysed (the frames are its
  // only reader). Written by the UI thread at each frame tick.
  std::atomic<bool> framesWanted{false};
  std::uint32_t outputAnalysisCount = 0;  // output analyses run by blocks, so a catch-up never overwrites a newer one
  std::vector<std::string> userPresetNames;
  std::mutex SettingsFileLock;
  // Built and owned for the life of the instance; nothing processes audio through it.
  HalfBandOversampler oversampler{kOversampleNone, true, 2, 2};
  std::atomic<std::int32_t> uiMode{0};

  // Analysis state: fixed sizes from construction on, except dryBuffers (sized by ResetProcessing).
  std::array<std::vector<double>, 2> dryBuffers;  // per-channel copy of the block's input, for "Delta"
  SampleHistory inputHistory;              // last kAnalysisFftSize samples of the channel-averaged input
  FirstSoundGate firstSound;               // which input analyses of this learning run feed the peak hold
  std::vector<double> inputSpectrum;       // kAnalysisBinCount magnitudes of the last input analysis
  SampleHistory outputHistory;
  std::vector<double> outputSpectrum;
  std::vector<FftComplex> inputFftBuffer;  // the windowed history, transformed in place
  std::vector<FftComplex> outputFftBuffer;
  std::unique_ptr<SpectrumPeakFinder> peakFinder;
  std::array<std::unique_ptr<eqBand>, kBandCount> bands;
  std::array<double, kBandCount> learnedGains{};  // dB before scaling by "Effect amount"
  std::array<double, kSpectrumPointCount> eqCurveCache{};  // "eq" values of the last computed cut curve
  // Draws the cut curve for the spectrum frames (UI thread), made at the first frame.
  std::unique_ptr<CutCurveEvaluator> curveEvaluator;
  // What CatchUpOutputSpectrum works on (UI thread), made at its first use.
  struct OutputCatchUp {
    SampleHistory history;
    std::vector<FftComplex> transform = std::vector<FftComplex>(kAnalysisFftSize / 2);
    std::vector<double> spectrum = std::vector<double>(kAnalysisBinCount);
  };
  std::unique_ptr<OutputCatchUp> outputCatchUp;

  // Held by the audio thread for every block; other threads take it for short phases only.
  mutable ProcessingLock processingLock;
  // The spectra as the UI thread reads them while blocks run.
  PublishedSpectrum inputSpectrumPublished;
  PublishedSpectrum outputSpectrumPublished;
};

// Creates an instance under the process-wide creation lock, so constructions never overlap. Throws
// what the constructor throws; no instance exists then.
std::unique_ptr<VardelOrvanthe> NewPluginInstance(const InstanceInfo& info);

// The creation lock: recursive, created on first use, alive until the process exits or the module
// is unloaded; it needs no heap.
std::recursive_mutex& PluginCreationLock();

}  // namespace vardel
