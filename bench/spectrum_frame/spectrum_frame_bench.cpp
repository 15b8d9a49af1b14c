// Cost of one spectrum frame on the UI thread (one per idle tick, every 20 or 50 ms): while
// learning, when the cut curve of 50 enabled bands is evaluated at every frame (12,800 band
// responses), and once the learned bands are applied and the curve comes from the cache. Each
// frame includes building and writing the JSON text and the base64 script.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/webview/recording_web_view.h"
#include "plugin_harness.h"
#include "vardel_orvanthe_test_access.h"

namespace {

using namespace vardel;

void SetUpFiftyBands(VardelOrvanthe& plugin, bool applied) {
  VardelOrvantheTestAccess access(plugin);
  for (std::size_t i = 0; i < kBandCount; ++i) {
    eqBand& band = access.band(i);
    band.SetBandFrequency(static_cast<std::int32_t>(40 + 350 * i));
    band.SetBandQ(8.0);
    band.SetBandGain(-6.0);
    band.SetBandEnabled(true);
  }
  access.setLearningState(applied, applied);
}

void Frame(benchmark::State& state, bool applied) {
  test::PluginHarness h(48000.0, 512);
  webview::RecordingWebView view;
  h.plugin->AttachWebView(&view);
  h.ProcessFrom([] { return 0.25; }, 512);  // a non-zero spectrum
  SetUpFiftyBands(*h.plugin, applied);
  h.plugin->OnIdleTick();  // the first frame always computes the curve
  for (auto _ : state) {
    h.plugin->OnIdleTick();
    view.ClearScripts();
  }
  state.counters["bandResponses"] = applied ? 0 : 256 * kBandCount;
}

void BM_SpectrumFrameWhileLearning(benchmark::State& state) { Frame(state, false); }
void BM_SpectrumFrameCached(benchmark::State& state) { Frame(state, true); }

BENCHMARK(BM_SpectrumFrameWhileLearning)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumFrameCached)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
