// Cost of one block at 48 kHz, as a host would see it, in the three states a user meets:
//   learning  - analysis, peak search and band set-up in every block;
//   applied   - 50 learned bands filter, the gains settled;
//   gliding   - 50 learned bands filter while "Effect amount" moves at every block (a user
//               dragging the knob, or host automation), so every band glides all the time;
// at 64, 128, 512 and 2048 frames, mono and stereo, with no editor open; plus "applied" with an
// editor open (its frames need the output spectrum too). Reported as microseconds per block and as
// a multiple of real time ("x_realtime" = seconds of audio per second of processing); a table of
// the multiples closes the run.
//
// The machine is usually shared: compare medians of interleaved runs, e.g.
//   bench_process --benchmark_filter=BM_Process --benchmark_repetitions=9
//                 --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2
// Also the phases other threads hold the processing lock for, and an instance's heap.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/webview/recording_web_view.h"
#include "plugin/configuration.h"
#include "plugin/spectrum_analysis.h"
#include "plugin/state_document.h"
#include "plugin/vardel_orvanthe.h"
#include "resonant_noise.h"
#include "temporary_settings.h"

namespace {

using namespace vardel;
using bench::TemporarySettings;

constexpr double kRate = 48000.0;
constexpr int kMaxFrames = 2048;

// Ten seconds of material with a few resonances, cycled through block by block.
struct Material {
  std::vector<double> samples;
  std::size_t position = 0;
  Material() {
    test::ResonantNoise source(kRate, {310.0, 987.0, 2650.0, 6123.0, 9870.0}, 1);
    samples.resize(static_cast<std::size_t>(kRate) * 10);
    source.Fill(samples.data(), static_cast<int>(samples.size()));
  }
  void Next(double* left, double* right, int frames) {
    if (position + static_cast<std::size_t>(frames) > samples.size()) position = 0;
    for (int i = 0; i < frames; ++i) left[i] = right[i] = samples[position + static_cast<std::size_t>(i)];
    position += static_cast<std::size_t>(frames);
  }
};

std::unique_ptr<VardelOrvanthe> PreparedInstance(int frames, int channels) {
  auto plugin = std::make_unique<VardelOrvanthe>(InstanceInfo{});
  plugin->SetChannelConnections(channels, channels);
  plugin->SetSampleRate(kRate);
  plugin->SetBlockSize(frames);
  plugin->ResetProcessing();
  return plugin;
}

// 50 learned bands spread over the spectrum, restored the way a saved project brings them back.
void RestoreFiftyBands(VardelOrvanthe& plugin) {
  std::array<StateParamEntry, kParamCount> params;
  for (std::int32_t i = 0; i < kParamCount; ++i)
    params[static_cast<std::size_t>(i)] = {plugin.GetParam(i)->GetName(), plugin.GetParam(i)->Value()};
  std::array<StateFilterEntry, kBandCount> filters;
  for (int i = 0; i < kBandCount; ++i) {
    filters[static_cast<std::size_t>(i)] = {true, static_cast<std::int32_t>(40.0 * std::pow(400.0, i / 49.0)),
                                            -18.0 + 0.2 * i, 20.0};
  }
  const std::string text = WriteStateDocument(params, filters, true, kPluginVersionText);
  IByteChunk chunk;
  chunk.Put(static_cast<std::int32_t>(text.size()));
  chunk.PutBytes(text.data(), static_cast<std::int32_t>(text.size()));
  plugin.ReadStateChunk(chunk, 0);
}

void MoveEffectAmount(VardelOrvanthe& plugin, double& amount, double& step) {
  if (amount + step > 90.0 || amount + step < 10.0) step = -step;
  amount += step;
  plugin.GetParam(kParamEffectAmount)->Set(amount);
  plugin.HandleParamChange(kParamEffectAmount, kChangeFromHost, -1);
}

enum class Scenario { kLearning, kApplied, kGliding, kAppliedEditorOpen };

void BM_Process(benchmark::State& state, Scenario scenario) {
  const int frames = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  TemporarySettings settings;
  Material material;
  auto plugin = PreparedInstance(frames, channels);
  webview::RecordingWebView view;
  if (scenario == Scenario::kLearning) {
    // "From Play to Stop" with the transport running: learning never ends during the run.
    plugin->GetParam(kParamLearnMode)->Set(kLearnModeFromPlayToStop);
    plugin->HandleParamChange(kParamLearnMode, kChangeFromHost, -1);
    plugin->SetTransportPlaying(true);
  } else {
    RestoreFiftyBands(*plugin);
    int enabled = 0;
    for (const LearnedBand& b : plugin->TakeLearnedStateSnapshot().bands) enabled += b.enabled;
    if (enabled != kBandCount) state.SkipWithError("the bands were not restored");
  }
  if (scenario == Scenario::kAppliedEditorOpen) {
    plugin->AttachWebView(&view);
    plugin->SendSpectrumFrame();  // the first frame tells the plug-in that frames are wanted
  }

  std::vector<double> in0(kMaxFrames), in1(kMaxFrames), out0(kMaxFrames), out1(kMaxFrames);
  double* inputs[2] = {in0.data(), in1.data()};
  double* outputs[2] = {out0.data(), out1.data()};
  double amount = 50.0, step = 1.0;
  auto block = [&] {
    if (scenario == Scenario::kGliding) MoveEffectAmount(*plugin, amount, step);
    material.Next(in0.data(), in1.data(), frames);  // a copy of one block: noise next to the block
    plugin->ProcessAudioBlock(inputs, outputs, frames);
  };
  // Past the glides of a fresh set-up, into steady state: two seconds of audio.
  for (int done = 0; done < 2 * static_cast<int>(kRate); done += frames) block();
  for (auto _ : state) {
    block();
    benchmark::DoNotOptimize(out0.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * frames / kRate, benchmark::Counter::kIsRate);
  if (scenario == Scenario::kLearning && plugin->TakeLearnedStateSnapshot().learningComplete) {
    state.SkipWithError("learning ended");
  }
  plugin->DetachWebView();
}

void RegisterProcessBenchmarks() {
  const std::pair<const char*, Scenario> scenarios[] = {{"BM_Process/learning", Scenario::kLearning},
                                                        {"BM_Process/applied", Scenario::kApplied},
                                                        {"BM_Process/gliding", Scenario::kGliding}};
  for (const auto& [name, scenario] : scenarios) {
    auto* b = benchmark::RegisterBenchmark(name, BM_Process, scenario);
    b->ArgNames({"frames", "channels"})->Unit(benchmark::kMicrosecond);
    for (int channels : {1, 2}) {
      for (int frames : {64, 128, 512, 2048}) b->Args({frames, channels});
    }
  }
  benchmark::RegisterBenchmark("BM_Process/applied_editor_open", BM_Process, Scenario::kAppliedEditorOpen)
      ->ArgNames({"frames", "channels"})
      ->Unit(benchmark::kMicrosecond)
      ->Args({128, 2})
      ->Args({512, 2});
}

// The phases other threads spend holding the processing lock: what a block may have to wait for.
void BM_GuardedRestartLearning(benchmark::State& state) {
  TemporarySettings settings;
  auto plugin = PreparedInstance(512, 2);
  for (auto _ : state) plugin->RestartLearning();
}
BENCHMARK(BM_GuardedRestartLearning)->Unit(benchmark::kMicrosecond);

void BM_GuardedEffectAmountChange(benchmark::State& state) {
  TemporarySettings settings;
  auto plugin = PreparedInstance(512, 2);
  RestoreFiftyBands(*plugin);
  double amount = 50.0, step = 1.0;
  for (auto _ : state) MoveEffectAmount(*plugin, amount, step);
}
BENCHMARK(BM_GuardedEffectAmountChange)->Unit(benchmark::kMicrosecond);

void BM_GuardedSnapshot(benchmark::State& state) {
  TemporarySettings settings;
  auto plugin = PreparedInstance(512, 2);
  RestoreFiftyBands(*plugin);
  for (auto _ : state) benchmark::DoNotOptimize(plugin->TakeLearnedStateSnapshot());
}
BENCHMARK(BM_GuardedSnapshot)->Unit(benchmark::kMicrosecond);

// A whole state restore of 50 bands; the guarded part is the application after the parse.
void BM_StateRestoreFiftyBands(benchmark::State& state) {
  TemporarySettings settings;
  auto plugin = PreparedInstance(512, 2);
  for (auto _ : state) RestoreFiftyBands(*plugin);
}
BENCHMARK(BM_StateRestoreFiftyBands)->Unit(benchmark::kMicrosecond);

// One analysis: window, 8192-point transform, magnitudes. A block that analyses runs one for the
// input and, while frames are wanted, one for the output.
void BM_AnalyseHistory(benchmark::State& state) {
  SampleHistory history;
  Material material;
  for (std::size_t i = 0; i < SampleHistory::kLength; ++i) history.Append(material.samples[i]);
  std::vector<FftComplex> transform(kAnalysisTransformSize);
  std::vector<double> spectrum(kAnalysisBinCount);
  for (auto _ : state) {
    AnalyseHistory(history, transform.data(), spectrum.data());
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
    plugin->SetBlockSize(512);
    plugin->ResetProcessing();
    const std::size_t prepared = mallinfo2().uordblks;
    constructedKiB = static_cast<double>(constructed - before) / 1024.0;
    preparedKiB = static_cast<double>(prepared - before) / 1024.0;
  }
  state.counters["constructed_KiB"] = constructedKiB;
  state.counters["prepared_KiB"] = preparedKiB;
}
BENCHMARK(BM_InstanceHeap)->Iterations(3)->Unit(benchmark::kMillisecond);

// The console table, then one line per block benchmark: its multiple of real time (the median
// when the run has repetitions).
class RealTimeTable : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.str();
      if (name.rfind("BM_Process/", 0) != 0 || run.error_occurred) continue;
      const auto counter = run.counters.find("x_realtime");
      if (counter == run.counters.end()) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        rows_[name] = {counter->second.value, true};
      } else if (run.run_type == Run::RT_Iteration && !rows_[name].median) {
        rows_[name].value = counter->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintTable() const {
    if (rows_.empty()) return;
    std::printf("\nx real time (48 kHz, 50 bands where applied)\n");
    for (const auto& [name, row] : rows_) {
      std::printf("  %-55s %9.1f%s\n", name.c_str() + 11, row.value, row.median ? "  (median)" : "");
    }
  }

private:
  struct Row {
    double value = 0.0;
    bool median = false;
  };
  std::map<std::string, Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  RegisterProcessBenchmarks();
  benchmark::Initialize(&argc, argv);
  RealTimeTable reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
