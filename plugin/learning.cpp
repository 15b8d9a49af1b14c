// Learning: the "Auto" countdown, turning the peak finder's peaks into bell cuts, the restart of
// learning and the snapshot of what has been learned.

#include <algorithm>
#include <cmath>

#include "plugin/spectrum_analysis.h"
#include "plugin/vardel_orvanthe.h"

namespace vardel {

namespace {

// The cut that brings a peak down to the reference level, in dB: 20 log10 |ref / peak|, formed as
// the natural logarithm times 20 / ln 10.
double PeakCutDb(double referenceLevel, double magnitude) noexcept {
  return std::log(std::fabs(referenceLevel / magnitude)) * 8.685889638065037;
}

}  // namespace

double VardelOrvanthe::EffectAmountScale() const noexcept {
  return std::clamp(GetParam(kParamEffectAmount)->Value() / 100.0, 0.0, 1.0);
}

void VardelOrvanthe::LearnFromAnalysis(std::int32_t frames) noexcept {
  RunAutoCountdown(frames);
  if (!filtersSetup) {
    if (!peakFinder->Peaks().empty()) SetBandsFromPeaks();
    if (learningComplete) {
      filtersSetup = true;
      // The bands may hold the signal of an earlier run of cuts (before a restored state let
      // learning resume): none of it may ring into the new cuts.
      for (auto& band : bands) band->RestartAtTarget();
      curveDirty = true;  // the curve a frame cached while learning may predate this set-up
    }
  }
}

void VardelOrvanthe::ArmAutoCountdown() noexcept {
  // Until the host announces a block size there is no count of blocks in ten seconds.
  if (blockSize > 0) {
    learnCountdown = static_cast<std::int32_t>(std::int64_t{sampleRate.load()} * kAutoLearnSeconds / blockSize);
    countdownFrames = 0;
  }
}

void VardelOrvanthe::RunAutoCountdown(std::int32_t frames) noexcept {
  if (learningComplete || learnMode != kLearnModeAuto) return;
  const auto count = static_cast<std::int32_t>(peakFinder->Peaks().size());
  if (lastPeakCount > 0 && count == lastPeakCount) {
    // Counted over the whole run, not necessarily in a row: a change of count only moves the mark.
    // The countdown is in blocks of the prepared size, so that it lasts as much audio whatever
    // sizes arrive: a shorter block counts as its share of one, a prepared-size block as one.
    countdownFrames += frames;
    if (countdownFrames < blockSize) return;
    countdownFrames -= blockSize;
    if (learnCountdown-- <= 1) learningComplete = true;
  } else {
    lastPeakCount = count;
  }
}

void VardelOrvanthe::SetBandsFromPeaks() noexcept {
  const std::vector<SpectralPeak>& peaks = peakFinder->Peaks();
  const double reference = peakFinder->GetReferenceLevel();

  double deepest = 0.0;
  for (const SpectralPeak& p : peaks) {
    const double cut = PeakCutDb(reference, p.magnitude);
    if (std::isfinite(cut)) deepest = std::min(deepest, cut);
  }
  // The deepest cut is scaled to kMaxLearnedCutDb; shallower sets keep their measured depths.
  const double scale = deepest >= kMaxLearnedCutDb ? 1.0 : kMaxLearnedCutDb / deepest;
  const double amount = EffectAmountScale();

  const std::size_t used = std::min(peaks.size(), static_cast<std::size_t>(kBandCount));
  for (std::size_t j = 0; j < bands.size(); ++j) {
    eqBand& band = *bands[j];
    const SpectralPeak* p = j < used ? &peaks[j] : nullptr;
    const double cut = p ? PeakCutDb(reference, p->magnitude) : 0.0;
    const double q = p ? static_cast<double>(p->bin) / p->width : 0.0;
    const auto hz = p ? static_cast<std::int32_t>(std::int64_t{p->bin} * sampleRate.load() / kAnalysisFftSize) : 0;
    if (!(cut < 0.0) || !(q > 0.0) || !std::isfinite(q)) {
      // No cut to make now. A band keeps the cut it learned for this same peak earlier in the run;
      // any other band left from an earlier list (beyond today's peaks, or from a peak that has
      // moved on) could sit on a frequency that another band now cuts, and the two would stack
      // beyond the deepest learned cut.
      if (!(p && band.IsBandEnabled() && band.GetBandFrequency() == hz)) {
        band.SetBandEnabled(false);
        learnedGains[j] = 0.0;
      }
      continue;
    }

    band.SetBandEnabled(true);
    // Every block of learning sets the bands again; a setter that would apply the value the band
    // already has is skipped, which changes nothing (the band is not processed while learning, so
    // no glide has moved) and spares the audio thread most of the coefficient designs.
    if (band.GetBandFrequency() != hz) band.SetBandFrequency(hz);
    if (band.GetBandQ() != q) band.SetBandQ(q);
    learnedGains[j] = cut * scale;
    const double gain = learnedGains[j] * amount;
    if (band.GetBandGain() != gain) band.SetBandGain(gain);
  }
}

void VardelOrvanthe::RestartLearning() {
  ProcessingGuard guard(processingLock);
  peakFinder->ClearAnalysis();
  for (auto& band : bands) band->SetBandEnabled(false);
  filtersSetup = false;
  learningComplete = false;
  ArmAutoCountdown();
  inputHistory.Clear();
  firstSound.Restart();
  outputHistory.Clear();
  std::fill(inputSpectrum.begin(), inputSpectrum.end(), 0.0);
  std::fill(outputSpectrum.begin(), outputSpectrum.end(), 0.0);
  inputSpectrumPublished.Clear();
  outputSpectrumPublished.Clear();
  curveDirty = true;
}

LearnedStateSnapshot VardelOrvanthe::TakeLearnedStateSnapshot() const {
  ProcessingGuard guard(processingLock);
  LearnedStateSnapshot s;
  s.sampleRate = sampleRate;
  s.filtersSetup = filtersSetup;
  s.learningComplete = learningComplete;
  s.learnCountdown = learnCountdown;
  for (std::size_t i = 0; i < s.bands.size(); ++i) {
    const eqBand& band = *bands[i];
    s.bands[i] = {band.IsBandEnabled(), band.GetBandFrequency(), band.GetBandQ(), band.GetBandGain(), learnedGains[i]};
  }
  return s;
}

}  // namespace vardel
