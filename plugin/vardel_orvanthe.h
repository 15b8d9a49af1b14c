#pragma once
// TEMPORARY stand-in for the plug-in class until the core branch lands; replaced on merge.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/complex_fft.h"
#include "dsp/eq_band.h"
#include "dsp/spectrum_peak_finder.h"
#include "platform/framework/plugin_base.h"
#include "plugin/learned_state_snapshot.h"
#include "plugin/processing_lock.h"
#include "plugin/published_spectrum.h"
#include "plugin/sample_history.h"
#include "plugin/spectrum_analysis.h"

namespace vardel {

enum EParams : std::int32_t {
  kParamEffectAmount = 0,
  kParamDelta = 1,
  kParamBypass = 2,
  kParamLearnMode = 3,
  kParamLowerLimit = 4,
  kParamUpperLimit = 5,
};
enum ELearnMode : std::int32_t { kLearnModeAuto = 0, kLearnModeFromPlayToStop = 1 };

inline constexpr std::int32_t kAnalysisHop = 256;
inline constexpr double kMaxLearnedCutDb = -18.0;
inline constexpr std::int32_t kAutoLearnSeconds = 10;
inline constexpr std::int32_t kLogicTailSamples = 0xffffff;

class VardelOrvanthe : public PluginBase {
public:
  explicit VardelOrvanthe(const InstanceInfo& info);
  ~VardelOrvanthe() override;

  void ProcessAudioBlock(double** inputs, double** outputs, std::int32_t frames) noexcept override;
  void ResetProcessing() override;
  void HandleParamChange(std::int32_t paramIdx, EParamSource source, std::int32_t sampleOffset) override;

  friend struct PluginProbe;
  void RestartLearning();
  LearnedStateSnapshot TakeLearnedStateSnapshot() const;
  const PublishedSpectrum& PublishedInputSpectrum() const noexcept { return inputSpectrumPublished; }
  const PublishedSpectrum& PublishedOutputSpectrum() const noexcept { return outputSpectrumPublished; }

private:
  void WatchTransport() noexcept;
  void AnalyseInput() noexcept;
  void RunAutoCountdown() noexcept;
  void SetBandsFromPeaks() noexcept;
  void FilterWithLearnedBands(double** inputs, std::int32_t frames) noexcept;
  double EffectAmountScale() const noexcept;

  std::int32_t channelCount = 0;
  std::int32_t blockSize = 0;
  std::int32_t sampleRate = 0;
  std::int32_t learnCountdown = 0;
  std::int32_t lastPeakCount = 0;
  std::int32_t learnMode = kLearnModeAuto;
  std::int32_t hopCounter = 0;
  std::int32_t dryBufferFactor = 1;
  bool wasPlaying = false;
  bool deltaOn = false;
  bool bypassOn = false;
  bool filtersSetup = false;
  bool learningComplete = false;
  std::atomic<bool> curveDirty{true};

  mutable ProcessingLock processingLock;
  std::array<std::vector<double>, 2> dryBuffers;
  SampleHistory inputHistory;
  std::vector<double> inputSpectrum = std::vector<double>(kAnalysisBinCount, 0.0);
  SampleHistory outputHistory;
  std::vector<double> outputSpectrum = std::vector<double>(kAnalysisBinCount, 0.0);
  std::vector<FftComplex> inputFftBuffer = std::vector<FftComplex>(kAnalysisFftSize, FftComplex{0, 0});
  std::vector<FftComplex> outputFftBuffer = std::vector<FftComplex>(kAnalysisFftSize, FftComplex{0, 0});
  PublishedSpectrum inputSpectrumPublished;
  PublishedSpectrum outputSpectrumPublished;
  std::unique_ptr<SpectrumPeakFinder> peakFinder;
  std::array<std::unique_ptr<eqBand>, kBandCount> bands;
  std::array<double, kBandCount> learnedGains{};
};

}  // namespace vardel
