#pragma once
// Read access to VardelOrvanthe's private state for tests (declared a friend by the class).

#include "plugin/vardel_orvanthe.h"

namespace vardel {

struct VardelOrvantheTestAccess {
  explicit VardelOrvantheTestAccess(VardelOrvanthe& p) : plugin(p) {}
  VardelOrvanthe& plugin;

  std::int32_t learnCountdown() const { return plugin.learnCountdown; }
  std::int32_t learnMode() const { return plugin.learnMode; }
  bool deltaOn() const { return plugin.deltaOn; }
  bool bypassOn() const { return plugin.bypassOn; }
  bool filtersSetup() const { return plugin.filtersSetup; }
  bool learningComplete() const { return plugin.learningComplete; }
  std::int32_t uiMode() const { return plugin.uiMode; }
  std::mutex& settingsFileLock() const { return plugin.SettingsFileLock; }
  eqBand& band(std::size_t i) const { return *plugin.bands.at(i); }
  double& learnedGain(std::size_t i) const { return plugin.learnedGains.at(i); }
  void setLearningState(bool setUp, bool complete) const {
    plugin.filtersSetup = setUp;
    plugin.learningComplete = complete;
  }
  // For feeding spectra of a test's own making to the peak finder.
  SpectrumPeakFinder& peakFinderToFeed() const { return *plugin.peakFinder; }
};

}  // namespace vardel
