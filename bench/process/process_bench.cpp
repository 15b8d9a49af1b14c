// Cost of one 512-frame stereo block at 48 kHz, as a host would see it: while learning (analysis,
// peak search, band set-up) and once 50 learned bands filter. Reported in microseconds per block
// and as a multiple of real time ("realtime" = seconds of audio per second of processing).
// Also the heap one instance holds after construction and after a processing set-up.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plugin/configuration.h"
#include "plugin/spectrum_analysis.h"
#include "plugin/state_document.h"
#include "plugin/vardel_orvanthe.h"
#include "resonant_noise.h"

namespace {

using namespace vardel;

constexpr int kFrames = 512;
constexpr double kRate = 48000.0;

// The settings folder of the benchmark's instances lives in a temporary directory.
struct TemporarySettings {
  TemporarySettings() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vardel-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
  }
  ~TemporarySettings() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::string root;
};

// Ten seconds of material with a few resonances, cycled through block by block.
struct Material {
  std::vector<double> samples;
  std::size_t position = 0;
  Material() {
    test::ResonantNoise source(kRate, {310.0, 987.0, 2650.0, 6123.0, 9870.0}, 1);
    samples.resize(static_cast<std::size_t>(kRate) * 10);
    source.Fill(samples.data(), static_cast<int>(samples.size()));
  }
  void Next(double* left, double* right) {
    if (position + kFrames > samples.size()) position = 0;
    for (int i = 0; i < kFrames; ++i) left[i] = right[i] = samples[position + static_cast<std::size_t>(i)];
    position += kFrames;
  }
};

std::unique_ptr<VardelOrvanthe> PreparedInstance() {
  auto plugin = std::make_unique<VardelOrvanthe>(InstanceInfo{});
  plugin->SetChannelConnections(2, 2);
  plugin->SetSampleRate(kRate);
  plugin->SetBlockSize(kFrames);
  plugin->ResetProcessing();
  return plugin;
}

// 50 learned bands spread over the spectrum, restored the way a saved project brings them back.
void RestoreFiftyBands(VardelOrvanthe& plugin) {
  std::array<StateParamEntry, kParamCount> params;
  for (std::int32_t i = 0; i < kParamCount; ++i) params[static_cast<std::size_t>(i)] = {plugin.GetParam(i)->GetName(), plugin.GetParam(i)->Value()};
  std::array<StateFilterEntry, kBandCount> filters;
  for (int i = 0; i < kBandCount; ++i) {
    filters[static_cast<std::size_t>(i)] = {true, static_cast<std::int32_t>(40.0 * std::pow(400.0, i / 49.0)), -18.0 + 0.2 * i, 20.0};
  }
  const std::string text = WriteStateDocument(params, filters, true, kPluginVersionText);
  IByteChunk chunk;
  chunk.Put(static_cast<std::int32_t>(text.size()));
  chunk.PutBytes(text.data(), static_cast<std::int32_t>(text.size()));
  plugin.ReadStateChunk(chunk, 0);
}

void RunBlocks(benchmark::State& state, VardelOrvanthe& plugin, Material& material) {
  std::vector<double> in0(kFrames), in1(kFrames), out0(kFrames), out1(kFrames);
  double* inputs[2] = {in0.data(), in1.data()};
  double* outputs[2] = {out0.data(), out1.data()};
  // Past the glides of a fresh set-up, into steady state.
  for (int b = 0; b < 200; ++b) {
    material.Next(in0.data(), in1.data());
    plugin.ProcessAudioBlock(inputs, outputs, kFrames);
  }
  for (auto _ : state) {
    material.Next(in0.data(), in1.data());  // a copy of 1024 samples: noise next to the block
    plugin.ProcessAudioBlock(inputs, outputs, kFrames);
    benchmark::DoNotOptimize(out0.data());
  }
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kRate,
                                                  benchmark::Counter::kIsRate);
}

void BM_ProcessLearning(benchmark::State& state) {
  TemporarySettings settings;
  Material material;
  auto plugin = PreparedInstance();
  // "From Play to Stop" with the transport running: learning never ends during the run.
  plugin->GetParam(kParamLearnMode)->Set(kLearnModeFromPlayToStop);
  plugin->HandleParamChange(kParamLearnMode, kChangeFromHost, -1);
  plugin->SetTransportPlaying(true);
  RunBlocks(state, *plugin, material);
  if (plugin->TakeLearnedStateSnapshot().learningComplete) state.SkipWithError("learning ended");
}
BENCHMARK(BM_ProcessLearning)->Unit(benchmark::kMicrosecond);

void BM_ProcessAppliedFiftyBands(benchmark::State& state) {
  TemporarySettings settings;
  Material material;
  auto plugin = PreparedInstance();
  RestoreFiftyBands(*plugin);
  int enabled = 0;
  for (const LearnedBand& b : plugin->TakeLearnedStateSnapshot().bands) enabled += b.enabled;
  if (enabled != kBandCount) state.SkipWithError("the bands were not restored");
  RunBlocks(state, *plugin, material);
}
BENCHMARK(BM_ProcessAppliedFiftyBands)->Unit(benchmark::kMicrosecond);

// The phases other threads spend holding the processing lock: what a block may have to wait for.
void BM_GuardedRestartLearning(benchmark::State& state) {
  TemporarySettings settings;
  auto plugin = PreparedInstance();
  for (auto _ : state) plugin->RestartLearning();
}
BENCHMARK(BM_GuardedRestartLearning)->Unit(benchmark::kMicrosecond);

void BM_GuardedEffectAmountChange(benchmark::State& state) {
  TemporarySettings settings;
  auto plugin = PreparedInstance();
  RestoreFiftyBands(*plugin);
  double amount = 0.0;
  for (auto _ : state) {
    amount = amount > 99.0 ? 0.0 : amount + 1.0;
    plugin->GetParam(kParamEffectAmount)->Set(amount);
    plugin->HandleParamChange(kParamEffectAmount, kChangeFromPage, -1);
  }
}
BENCHMARK(BM_GuardedEffectAmountChange)->Unit(benchmark::kMicrosecond);

void BM_GuardedSnapshot(benchmark::State& state) {
  TemporarySettings settings;
  auto plugin = PreparedInstance();
  RestoreFiftyBands(*plugin);
  for (auto _ : state) benchmark::DoNotOptimize(plugin->TakeLearnedStateSnapshot());
}
BENCHMARK(BM_GuardedSnapshot)->Unit(benchmark::kMicrosecond);

// A whole state restore of 50 bands; the guarded part is the application after the parse.
void BM_StateRestoreFiftyBands(benchmark::State& state) {
  TemporarySettings settings;
  auto plugin = PreparedInstance();
  for (auto _ : state) RestoreFiftyBands(*plugin);
}
BENCHMARK(BM_StateRestoreFiftyBands)->Unit(benchmark::kMicrosecond);

// One analysis: window, 8192-point transform, magnitudes. A block that analyses runs two.
void BM_AnalyseHistory(benchmark::State& state) {
  SampleHistory history;
  Material material;
  for (std::size_t i = 0; i < SampleHistory::kLength; ++i) history.Append(material.samples[i]);
  std::vector<double> window(kAnalysisFftSize);
  std::vector<FftComplex> transform(kAnalysisFftSize);
  std::vector<double> spectrum(kAnalysisBinCount);
  for (auto _ : state) {
    AnalyseHistory(history, window.data(), transform.data(), spectrum.data());
    benchmark::DoNotOptimize(spectrum.data());
  }
}
BENCHMARK(BM_AnalyseHistory)->Unit(benchmark::kMicrosecond);

// Heap in use by one instance (glibc's count of allocated bytes), after construction and after a
// processing set-up at 48 kHz with 512-frame blocks. The editor page is not part of it.
void BM_InstanceHeap(benchmark::State& state) {
  TemporarySettings settings;
  double constructedKiB = 0.0, preparedKiB = 0.0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    auto plugin = std::make_unique<VardelOrvanthe>(InstanceInfo{});
    const std::size_t constructed = mallinfo2().uordblks;
    plugin->SetChannelConnections(2, 2);
    plugin->SetSampleRate(kRate);
    plugin->SetBlockSize(kFrames);
    plugin->ResetProcessing();
    const std::size_t prepared = mallinfo2().uordblks;
    constructedKiB = static_cast<double>(constructed - before) / 1024.0;
    preparedKiB = static_cast<double>(prepared - before) / 1024.0;
  }
  state.counters["constructed_KiB"] = constructedKiB;
  state.counters["prepared_KiB"] = preparedKiB;
}
BENCHMARK(BM_InstanceHeap)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
