// Block processing: the audio thread's main loop, the processing reset and parameter changes.
// The learning steps it runs (countdown, band set-up) live in learning.cpp.

#include <algorithm>
#include <cmath>

#include "dsp/band_series.h"
#include "platform/framework/block_slices.h"
#include "platform/framework/denormal_flush.h"
#include "plugin/spectrum_analysis.h"
#include "plugin/vardel_orvanthe.h"

namespace vardel {

namespace {

void CopyChannels(double* const* from, double* const* to, std::int32_t channels, std::int32_t frames) noexcept {
  for (std::int32_t c = 0; c < channels; ++c) {
    if (from[c] != to[c]) std::copy_n(from[c], frames, to[c]);
  }
}

// The mean of the channels at frame i, summed in channel order. A sample that is not finite (hosts
// do send NaN and infinity) counts as silence, so it never reaches the analysis.
double ChannelMean(const double* const* channels, std::int32_t count, std::int32_t i) noexcept {
  double sum = 0.0;
  for (std::int32_t c = 0; c < count; ++c) {
    const double x = channels[c][i];
    sum += std::isfinite(x) ? x : 0.0;
  }
  const double mean = sum / count;
  return std::isfinite(mean) ? mean : 0.0;
}

}  // namespace

void VardelOrvanthe::ProcessAudioBlock(double** inputs, double** outputs, std::int32_t frames) noexcept {
  ProcessingGuard guard(processingLock);
  ScopedDenormalFlush denormals;

  const std::int32_t connected = std::min(NInChansConnected(), std::int32_t{2});
  if (connected <= 0) return;
  if (!FollowHostSetUp(inputs, outputs, connected, frames)) return;

  // The format wrappers send at most one prepared block; a caller that sends more (a test, a tool)
  // gets the wrappers' slices, so that every block fits the dry buffers.
  const auto prepared = static_cast<std::int32_t>(dryBuffers[0].size());
  ForEachBlockSlice(frames, prepared, [&](std::int32_t offset, std::int32_t n) {
    const bool stereo = connected > 1;
    double* in[2] = {inputs[0] + offset, stereo ? inputs[1] + offset : nullptr};
    double* out[2] = {outputs[0] + offset, stereo ? outputs[1] + offset : nullptr};
    ProcessPreparedBlock(in, out, connected, n);
  });
}

void VardelOrvanthe::ProcessPreparedBlock(double** inputs, double** outputs, std::int32_t connected,
                                          std::int32_t frames) noexcept {
  RecordInput(inputs, frames);
  // The host's bypass switch acts as "Bypass" does.
  const bool bypass = bypassOn || IsHostBypassed();
  if (PassBypassedBlock(inputs, outputs, connected, frames, bypass)) return;
  ClearNonFiniteInput(inputs, frames);

  const bool analysed = CountTowardHop(frames);
  if (analysed) AnalyseInput();
  LearnFromAnalysis(frames);

  // Dry copy, filtering, "Delta" and the "Bypass" crossfade. While learning nothing is filtered,
  // so "Delta" (the filtered signal minus the dry one) is silence.
  RenderBlock(inputs, frames, bypass);
  CopyChannels(inputs, outputs, connected, frames);
  RecordAndAnalyseOutput(outputs, frames, analysed);
}

bool VardelOrvanthe::FollowHostSetUp(double** inputs, double** outputs, std::int32_t connected,
                                     std::int32_t frames) noexcept {
  if (connected != channelCount) {
    channelCount = connected;
    for (auto& band : bands) band->SetBandChannelCount(channelCount);
  }

  // The reset allocates (new filters, dry buffers); should memory run out, the block passes
  // through rather than ending the host.
  if (GetBlockSize() != blockSize) {
    try {
      ResetProcessing();
    } catch (...) {
      CopyChannels(inputs, outputs, connected, frames);
      return false;
    }
  }

  // Even a call without frames (a host flushing parameters) watches the transport; it carries no
  // audio and counts nothing, neither toward the hop nor toward "Auto".
  WatchTransport(frames);

  // Before the host has announced a block size no dry buffer exists: pass the audio through.
  if (dryBuffers[0].empty() || sampleRate <= 0) {
    CopyChannels(inputs, outputs, connected, frames);
    return false;
  }
  return true;
}

void VardelOrvanthe::RecordInput(double* const* inputs, std::int32_t frames) noexcept {
  for (std::int32_t i = 0; i < frames; ++i) {
    const double mean = ChannelMean(inputs, channelCount, i);
    inputHistory.Append(mean);
    firstSound.Follow(mean);
  }
}

bool VardelOrvanthe::PassBypassedBlock(double** inputs, double** outputs, std::int32_t connected, std::int32_t frames,
                                       bool bypass) noexcept {
  // The first block after a reset takes the bypass and "Delta" as they stand: no fade from before.
  if (!switchesAtRest) {
    bypassMix = bypass ? 1.0 : 0.0;
    deltaMix = deltaOn ? 1.0 : 0.0;
    switchesAtRest = true;
  }

  // Once the crossfade into the bypass has ended the input passes sample for sample, whatever it
  // holds. Until then the block runs in full and fades to the input at its end (RenderBlock).
  if (bypass && bypassMix >= 1.0) {
    bandsSatOut = true;
    CopyChannels(inputs, outputs, connected, frames);
    return true;
  }
  if (bandsSatOut) {
    // The bands skipped what played meanwhile: they start at their cuts from clean state rather
    // than ring with what they held from before the bypass.
    for (auto& band : bands) band->RestartAtTarget();
    bandsSatOut = false;
  }
  return false;
}

void VardelOrvanthe::ClearNonFiniteInput(double* const* inputs, std::int32_t frames) noexcept {
  // A non-finite input sample becomes silence before it can reach a band's signal state.
  for (std::int32_t c = 0; c < channelCount; ++c) {
    for (std::int32_t i = 0; i < frames; ++i) {
      if (!std::isfinite(inputs[c][i])) inputs[c][i] = 0.0;
    }
  }
}

bool VardelOrvanthe::CountTowardHop(std::int32_t frames) noexcept {
  const bool analysed = std::int64_t{hopCounter} + frames >= kAnalysisHop;
  hopCounter = analysed ? kAnalysisHop : hopCounter + frames;  // the count past the hop is never used
  return analysed;
}

void VardelOrvanthe::RecordAndAnalyseOutput(double* const* outputs, std::int32_t frames, bool analysed) noexcept {
  for (std::int32_t i = 0; i < frames; ++i) outputHistory.Append(ChannelMean(outputs, channelCount, i));

  // Its only reader is the spectrum frames, so the output analysis runs while a web view receives
  // them; when one starts to, the frame catches up on the history first.
  if (analysed) {
    if (framesWanted.load(std::memory_order_relaxed)) {
      AnalyseHistory(outputHistory, outputFftBuffer.data(), outputSpectrum.data());
      outputSpectrumPublished.Publish(outputSpectrum.data());
      ++outputAnalysisCount;
    }
    hopCounter = 0;
  }

  // One more per block, so after an analysis the counter stands at 1.
  hopCounter += 1;
}

void VardelOrvanthe::WatchTransport(std::int32_t frames) noexcept {
  const auto now = std::chrono::steady_clock::now();
  // A host that processes nothing while its transport is stopped shows the rest of a stop it has
  // begun to report only as a long wait before the next block, whatever state the transport reports
  // then. A wait while playing (a stalled audio thread) is no stop.
  const bool hostWaited = stopPending && lastBlockTime != std::chrono::steady_clock::time_point{} &&
                          now - lastBlockTime >= std::chrono::duration<double>(kStopSettleSeconds);
  lastBlockTime = now;
  const bool playing = IsTransportPlaying();
  if (!wasPlaying) {
    wasPlaying = playing;
    return;
  }
  // A locate during playback reports a few blocks as stopped: the stop counts once it has lasted.
  if (playing && !hostWaited) {
    stopPending = false;
    stoppedSamples = 0;
    return;
  }
  stopPending = true;
  if (!playing) stoppedSamples += frames;
  if (!hostWaited && stoppedSamples < static_cast<std::int64_t>(kStopSettleSeconds * sampleRate.load())) return;

  wasPlaying = playing;
  stopPending = false;
  stoppedSamples = 0;
  // A pass over silence (an empty stretch of the timeline) learns nothing: learning waits for the
  // next pass instead of ending with no cuts. Nothing is learned while the stop settles, so the
  // reference level is still what the pass heard (or zero after a restart of learning meanwhile).
  // "Auto" ends by its countdown only.
  if (learnMode == kLearnModeFromPlayToStop && peakFinder->GetReferenceLevel() > 0.0) learningComplete = true;
}

void VardelOrvanthe::AnalyseInput() noexcept {
  AnalyseHistory(inputHistory, inputFftBuffer.data(), inputSpectrum.data());
  inputSpectrumPublished.Publish(inputSpectrum.data());
  // While a stop settles, learning holds what the pass played: the silence after a stop, or the
  // fade a locate makes, is no part of the material.
  if (stopPending && learnMode == kLearnModeFromPlayToStop && !learningComplete) return;
  // The editor shows every spectrum; learning leaves out those that still see the silence before
  // the run's first sound.
  if (firstSound.WindowAfterFirstSound()) peakFinder->AccumulateSpectrum(inputSpectrum.data());
  if (!learningComplete) peakFinder->FindPeaks();
}

void VardelOrvanthe::RenderBlock(double** inputs, std::int32_t frames, bool bypass) noexcept {
  // The bands that lie strictly between the limits at this block cut; a band that has just left
  // them glides flat (and one that returns glides back) instead of switching in one sample.
  std::array<eqBand*, kBandCount> active;
  std::size_t activeCount = 0;
  if (filtersSetup) {
    const double lower = GetParam(kParamLowerLimit)->Value();
    const double upper = GetParam(kParamUpperLimit)->Value();
    for (auto& band : bands) {
      if (!band->IsBandEnabled()) continue;
      const double f = band->GetBandFrequency();
      band->SetBandEngaged(lower < f && f < upper);
      active[activeCount++] = band.get();
    }
  }

  // "Delta" and "Bypass" move over kSwitchFadeSeconds, one step per frame, so that switching
  // either never jumps the output; each needs the dry input while it is on or fading.
  const bool delta = deltaOn;
  const double fadeStep = 1.0 / std::max(1.0, kSwitchFadeSeconds * sampleRate.load());
  const bool needDry = delta || deltaMix > 0.0 || bypass || bypassMix > 0.0;

  double* channels[2] = {inputs[0], channelCount > 1 ? inputs[1] : nullptr};
  if (needDry) {
    for (std::int32_t c = 0; c < channelCount; ++c)
      std::copy_n(channels[c], frames, dryBuffers[static_cast<std::size_t>(c)].data());
  }
  if (activeCount > 0) FilterSlice(active.data(), activeCount, channels, frames);
  if (!needDry) return;

  const double* dry[2] = {dryBuffers[0].data(), dryBuffers[1].data()};
  if (delta || deltaMix > 0.0) {
    for (std::int32_t i = 0; i < frames; ++i) {
      deltaMix = delta ? std::min(1.0, deltaMix + fadeStep) : std::max(0.0, deltaMix - fadeStep);
      for (std::int32_t c = 0; c < channelCount; ++c) channels[c][i] -= deltaMix * dry[c][i];
    }
  }
  if (bypass || bypassMix > 0.0) {
    for (std::int32_t i = 0; i < frames; ++i) {
      bypassMix = bypass ? std::min(1.0, bypassMix + fadeStep) : std::max(0.0, bypassMix - fadeStep);
      for (std::int32_t c = 0; c < channelCount; ++c) {
        double& x = channels[c][i];
        x = bypassMix >= 1.0 ? dry[c][i] : x + bypassMix * (dry[c][i] - x);
      }
    }
    // From here on the bands sit out: the following blocks pass by the plug-in or skip it (the
    // host's bypass), and whatever plays meanwhile never reaches them.
    if (bypassMix >= 1.0) bandsSatOut = true;
  }
}

void VardelOrvanthe::FilterSlice(eqBand* const* active, std::size_t activeCount, double* const* channels,
                                 std::int32_t n) noexcept {
  FilterBandSeries(active, activeCount, channels, n);

  // Finite input through stable filters stays finite unless it overflows; if it did, the bands
  // start afresh rather than ringing NaN for the rest of the session.
  bool finite = true;
  for (std::int32_t c = 0; c < channelCount; ++c) {
    for (std::int32_t i = 0; i < n; ++i) finite &= std::isfinite(channels[c][i]);
  }
  if (!finite) {
    for (std::size_t b = 0; b < activeCount; ++b) active[b]->ResetActiveFilters();
    for (std::int32_t c = 0; c < channelCount; ++c) {
      for (std::int32_t i = 0; i < n; ++i) {
        if (!std::isfinite(channels[c][i])) channels[c][i] = 0.0;
      }
    }
  }
}

void VardelOrvanthe::ResetProcessing() {
  ProcessingGuard guard(processingLock);
  const double rate = GetSampleRate();
  const std::int32_t newBlockSize = std::max(GetBlockSize(), std::int32_t{0});
  if (static_cast<double>(sampleRate) == rate && newBlockSize == blockSize) return;
  // No filter can be built for a rate below 1 Hz (or one that is not a number): keep what exists.
  if (!(rate >= 1.0 && rate < 2147483647.0)) return;

  sampleRate = static_cast<std::int32_t>(rate);
  blockSize = newBlockSize;
  // The first reset that brings a block size sets the countdown.
  ArmAutoCountdown();
  // The process-wide analysis tables are built here, at set-up, rather than in the first block.
  PrepareAnalysis();
  // A new start for the switches too: the first block takes them as its parameters stand then
  // (hosts send every value with it) instead of fading in from where they stood before.
  switchesAtRest = false;
  for (auto& band : bands) {
    band->RebuildForSampleRate(sampleRate);
    band->SetFilterType(kPeak);
  }
  // Both channels or neither: a slice is as long as channel 0 and must fit channel 1 too.
  const std::size_t dryLength = static_cast<std::size_t>(blockSize) * static_cast<std::size_t>(dryBufferFactor);
  std::array<std::vector<double>, 2> dry{std::vector<double>(dryLength, 0.0), std::vector<double>(dryLength, 0.0)};
  dryBuffers.swap(dry);
  if (GetHost() == kHostLogic) SetTailSize(kLogicTailSamples);
}

void VardelOrvanthe::HandleParamChange(std::int32_t paramIdx, EParamSource /*source*/, std::int32_t /*sampleOffset*/) {
  const IParam* param = GetParam(paramIdx);
  if (!param) return;
  ProcessingGuard guard(processingLock);
  switch (paramIdx) {
    case kParamEffectAmount: {
      const double amount = EffectAmountScale();
      for (int i = 0; i < kBandCount; ++i) {
        const double learned = learnedGains[static_cast<std::size_t>(i)];
        if (learned < 0.0) bands[static_cast<std::size_t>(i)]->SetBandGain(learned * amount);
      }
      curveDirty = true;
      break;
    }
    case kParamDelta: deltaOn = param->Value() >= 0.5; break;
    case kParamBypass: bypassOn = param->Value() >= 0.5; break;
    case kParamLearnMode: learnMode = static_cast<std::int32_t>(param->Value()); break;
    default: break;  // the limits are read at every block
  }
}

}  // namespace vardel
