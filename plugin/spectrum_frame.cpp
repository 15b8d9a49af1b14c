#include "plugin/spectrum_frame.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "editor/message_tags.h"
#include "plugin/cut_curve_evaluator.h"
#include "plugin/frame_points.h"
#include "plugin/spectrum_analysis.h"
#include "plugin/vardel_orvanthe.h"

namespace vardel {

double SpectrumPointFrequency(std::int32_t point, FrameFrequencyMethod method) noexcept {
  return FramePointFrequency(method, FramePointTenths(point));
}

const SpectrumPointValues& SpectrumPointFrequencies(FrameFrequencyMethod method) noexcept {
  const auto table = [](FrameFrequencyMethod m) {
    SpectrumPointValues f{};
    for (std::int32_t i = 0; i < kSpectrumPointCount; ++i) f[static_cast<std::size_t>(i)] = SpectrumPointFrequency(i, m);
    return f;
  };
  static const SpectrumPointValues divided = table(FrameFrequencyMethod::kDivideByTen);
  static const SpectrumPointValues multiplied = table(FrameFrequencyMethod::kMultiplyByTenth);
  return method == FrameFrequencyMethod::kDivideByTen ? divided : multiplied;
}

std::int32_t SpectrumPointBin(double hz, std::int32_t sampleRate) noexcept {
  if (sampleRate <= 0) return -1;
  return static_cast<std::int32_t>(std::round(hz * kAnalysisFftSize / static_cast<double>(sampleRate)));
}

std::int32_t SpectrumPointBin(std::int32_t point, std::int32_t sampleRate, FrameFrequencyMethod method) noexcept {
  if (sampleRate <= 0) return -1;
  return static_cast<std::int32_t>(FramePointBin(method, FramePointTenths(point), sampleRate, kAnalysisFftSize));
}

double SpectrumLevelDb(double magnitude) noexcept {
  const double db = std::log(std::fabs(magnitude)) * 8.685889638065037;
  return db > kSpectrumFloorDb ? db : kSpectrumFloorDb;  // also for NaN
}

double CutCurveLevelDb(double magnitude) noexcept { return 20.0 * std::log10(std::fabs(magnitude)); }

std::string WriteSpectrumFrame(const SpectrumFrame& frame, FrameFrequencyMethod method) {
  const auto array = [](const SpectrumPointValues& values) {
    nlohmann::json a = nlohmann::json::array();
    a.get_ref<nlohmann::json::array_t&>().reserve(values.size());
    for (const double v : values) a.push_back(v);
    return a;
  };
  const nlohmann::json document = {
      {"complete", frame.complete},
      {"eq", array(frame.eq)},
      {"freqs", array(SpectrumPointFrequencies(method))},
      {"in", array(frame.in)},
      {"out", array(frame.out)},
  };
  return document.dump();
}

void VardelOrvanthe::SendSpectrumFrame() {
  const std::int32_t rate = sampleRate.load();
  if (rate == 0) return;  // processing has not been set up yet
  // Without a view the frame would be dropped: skip building it. curveDirty stays marked.
  if (!HasWebView()) {
    framesWanted = false;
    return;
  }
  if (!framesWanted.load()) CatchUpOutputSpectrum();

  // Taken before the curve is computed, so a change marked meanwhile reaches the next frame.
  const bool dirty = curveDirty.exchange(false);
  const FrameFrequencyMethod method = deliverable.frameFrequencies;
  const SpectrumPointValues& freqs = SpectrumPointFrequencies(method);
  if (!filtersSetup.load() || dirty) {
    // The bands are copied in one short guarded phase and evaluated outside it: 12,800 responses
    // never hold up the audio thread.
    const LearnedStateSnapshot snapshot = TakeLearnedStateSnapshot();
    if (!curveEvaluator) curveEvaluator = std::make_unique<CutCurveEvaluator>();
    SpectrumPointValues magnitudes;
    curveEvaluator->Evaluate(snapshot, freqs.data(), kSpectrumPointCount, magnitudes.data());
    for (std::size_t i = 0; i < magnitudes.size(); ++i) eqCurveCache[i] = CutCurveLevelDb(magnitudes[i]);
  }

  SpectrumFrame frame;
  frame.complete = learningComplete.load();
  frame.eq = eqCurveCache;
  for (std::size_t i = 0; i < freqs.size(); ++i) {
    const std::int32_t bin = SpectrumPointBin(static_cast<std::int32_t>(i), rate, method);
    const bool inside = bin >= 0 && bin < kAnalysisBinCount;
    frame.in[i] = SpectrumLevelDb(inside ? inputSpectrumPublished.Load(bin) : 0.0);
    frame.out[i] = SpectrumLevelDb(inside ? outputSpectrumPublished.Load(bin) : 0.0);
  }
  const std::string text = WriteSpectrumFrame(frame, method);
  // The next tick sends a newer frame: one the view cannot take now is not worth holding.
  SendDroppableMessageToPage(kMsgTagSpectrumFrame, static_cast<std::int32_t>(text.size()), text.data());
}

void VardelOrvanthe::CatchUpOutputSpectrum() {
  if (!outputCatchUp) outputCatchUp = std::make_unique<OutputCatchUp>();
  OutputCatchUp& c = *outputCatchUp;
  std::uint32_t analysesBefore = 0;
  {
    ProcessingGuard guard(processingLock);
    c.history = outputHistory;  // same sizes: a copy, no allocation
    analysesBefore = outputAnalysisCount;
    framesWanted = true;
  }
  AnalyseHistory(c.history, c.transform.data(), c.spectrum.data());
  ProcessingGuard guard(processingLock);
  // A block that analysed meanwhile has published a newer spectrum.
  if (outputAnalysisCount != analysesBefore) return;
  std::copy(c.spectrum.begin(), c.spectrum.end(), outputSpectrum.begin());
  outputSpectrumPublished.Publish(outputSpectrum.data());
}

}  // namespace vardel
