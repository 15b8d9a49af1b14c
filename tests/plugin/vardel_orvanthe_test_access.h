#pragma once
// Read access to VardelOrvanthe's private state for tests (declared a friend by the class).

#include "plugin/vardel_orvanthe.h"

namespace vardel {

struct VardelOrvantheTestAccess {
  explicit VardelOrvantheTestAccess(VardelOrvanthe& p) : plugin(p) {}
  VardelOrvanthe& plugin;

  std::int32_t channelCount() const { return plugin.channelCount; }
  std::int32_t blockSize() const { return plugin.blockSize; }
  std::int32_t sampleRate() const { return plugin.sampleRate; }
  std::int32_t learnCountdown() const { return plugin.learnCountdown; }
  std::int32_t lastPeakCount() const { return plugin.lastPeakCount; }
  std::int32_t learnMode() const { return plugin.learnMode; }
  std::int32_t hopCounter() const { return plugin.hopCounter; }
  std::int32_t dryBufferFactor() const { return plugin.dryBufferFactor; }
  bool wasPlaying() const { return plugin.wasPlaying; }
  bool deltaOn() const { return plugin.deltaOn; }
  bool bypassOn() const { return plugin.bypassOn; }
  bool filtersSetup() const { return plugin.filtersSetup; }
  bool learningComplete() const { return plugin.learningComplete; }
  bool curveDirty() const { return plugin.curveDirty; }
  std::int32_t uiMode() const { return plugin.uiMode; }
  const std::vector<std::string>& userPresetNames() const { return plugin.userPresetNames; }
  std::mutex& settingsFileLock() const { return plugin.SettingsFileLock; }
  eqBand& band(std::size_t i) const { return *plugin.bands.at(i); }
  double& learnedGain(std::size_t i) const { return plugin.learnedGains.at(i); }
  void setLearningState(bool setUp, bool complete) const {
    plugin.filtersSetup = setUp;
    plugin.learningComplete = complete;
  }
  const SpectrumPeakFinder* peakFinder() const { return plugin.peakFinder.get(); }
  const std::array<std::vector<double>, 2>& dryBuffers() const { return plugin.dryBuffers; }
  const std::vector<double>& inputHistory() const { return plugin.inputHistory.Storage(); }
  const std::vector<double>& outputHistory() const { return plugin.outputHistory.Storage(); }
  const std::vector<double>& inputSpectrum() const { return plugin.inputSpectrum; }
  const std::vector<double>& outputSpectrum() const { return plugin.outputSpectrum; }
  const std::vector<FftComplex>& inputFftBuffer() const { return plugin.inputFftBuffer; }
  const std::vector<FftComplex>& outputFftBuffer() const { return plugin.outputFftBuffer; }
};

}  // namespace vardel
