// A DAW session with the plug-in on several tracks: N instances of the real bundle, each on a
// thread of its own, as a host's audio threads run them, at 48 kHz in 512-frame blocks:
//   learning_3s  - a fresh instance's first three seconds of learning, while its cuts move most;
//   learning_20s - twenty seconds of learning, most of them with cuts that have settled;
//   gliding_10s  - learned bands filtering for ten seconds while "Effect amount" is automated at
//                  every block, so every band glides all the time.
// Each instance measures its own speed (seconds of audio per second) by the clock and by its
// thread's CPU time; a closing table divides the mean speed of N instances by that of one alone.
// 1.0 means the instances do not slow each other down at all; cores shared with other work, a
// shared memory bus and a lock taken by every instance all show as less. Note the machine's load
// beside the figures (printed before and after), and repeat when it is low:
//   bench_instances --benchmark_repetitions=5
// The bundle is the one built beside this program; another may be given with
//   VARDEL_BENCH_BUNDLE=/path/to/VardelOrvanthe.vst3

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/hosted_plugin.h"
#include "host/vst3_module.h"
#include "resonant_noise.h"
#include "temporary_settings.h"

namespace {

using namespace vardel;
using bench::TemporarySettings;

constexpr double kRate = 48000.0;
constexpr int kFrames = 512;
constexpr int kChannels = 2;

constexpr int Blocks(double seconds) { return static_cast<int>(seconds * kRate / kFrames); }

// What every instance shares, made once: the module, loaded as a host loads it, and ten seconds
// of material with a few resonances (read-only, each instance cycles through it on its own).
struct Session {
  TemporarySettings settings;
  host::Vst3Module module;
  std::vector<float> material;

  Session() : module(BundlePath()) {
    test::ResonantNoise source(kRate, {310.0, 987.0, 2650.0, 6123.0, 9870.0}, 1, 150.0, 0.2, 0.9995);
    material.resize(static_cast<std::size_t>(kRate) * 10);
    for (float& s : material) s = static_cast<float>(source.Next());
  }
  static std::filesystem::path BundlePath() {
    const char* given = std::getenv("VARDEL_BENCH_BUNDLE");
    return given && *given ? given : VARDEL_PRODUCT_BUNDLE;
  }
  static Session& Get() {
    static Session session;
    return session;
  }
};

double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One instance on the calling thread, its blocks fed from the shared material.
class Track {
public:
  explicit Track(Session& session, std::size_t offset)
      : session_(session), plugin_(session.module, "bench_instances"), position_(offset % session.material.size()) {
    if (!plugin_.SetChannels(kChannels) || !plugin_.Start(kRate, kFrames, false)) std::abort();
    effectAmount_ = Parameter("Effect amount");
    // "From Play to Stop": learning runs while the transport does and ends when it stops.
    const v3_param_id learnMode = Parameter("Learn mode");
    plugin_.QueueChange(learnMode, plugin_.PlainToNormalised(learnMode, 1.0));
    plugin_.Flush();
    for (std::size_t c = 0; c < kChannels; ++c) {
      out_[c].resize(kFrames);
      outputs_[c] = out_[c].data();
    }
  }

  void Block(bool playing) {
    if (position_ + kFrames > session_.material.size()) position_ = 0;
    float* in[kChannels];
    for (float*& channel : in) channel = session_.material.data() + position_;
    // The input channels are read only: the module copies them before it filters in place.
    if (plugin_.Process(in, outputs_, kChannels, kFrames, {.playing = playing}) != V3_OK) std::abort();
    position_ += kFrames;
  }

  // Automation of "Effect amount" between 10 and 90 %, a step per block.
  void MoveEffectAmount() {
    if (amount_ + step_ > 0.9 || amount_ + step_ < 0.1) step_ = -step_;
    amount_ += step_;
    plugin_.QueueAutomation(effectAmount_, amount_);
  }

private:
  v3_param_id Parameter(const char* title) const {
    const auto id = plugin_.FindParameter(title);
    if (!id) std::abort();
    return *id;
  }

  Session& session_;
  host::HostedPlugin plugin_;
  std::size_t position_;
  v3_param_id effectAmount_ = 0;
  double amount_ = 0.5;
  double step_ = 0.01;
  std::vector<float> out_[kChannels];
  float* outputs_[kChannels] = {};
};

enum class Scenario { kLearning, kGliding };

void BM_Instances(benchmark::State& state, Scenario scenario) {
  Session& session = Session::Get();
  // Each instance starts at another point of the material, as tracks of a session differ.
  Track track(session, static_cast<std::size_t>(state.thread_index()) * 48011);
  if (scenario == Scenario::kGliding) {
    for (int b = 0; b < Blocks(3); ++b) track.Block(true);
    track.Block(false);  // the stop ends learning: the bands filter from here on
    for (int b = 0; b < 20; ++b) track.Block(false);
  }
  std::chrono::steady_clock::time_point wallStart;
  double cpuStart = 0.0;
  bool first = true;
  std::int64_t blocks = 0;
  for (auto _ : state) {
    // Timed from the first iteration: every instance's thread has started by then.
    if (first) {
      wallStart = std::chrono::steady_clock::now();
      cpuStart = ThreadCpuSeconds();
      first = false;
    }
    if (scenario == Scenario::kGliding) track.MoveEffectAmount();
    track.Block(scenario == Scenario::kLearning);
    ++blocks;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double cpu = ThreadCpuSeconds() - cpuStart;
  const double audio = static_cast<double>(blocks) * kFrames / kRate;
  // Averaged over the threads: the speed of one instance among N.
  state.counters["x_realtime_clock"] = benchmark::Counter(audio / wall, benchmark::Counter::kAvgThreads);
  state.counters["x_realtime_cpu"] = benchmark::Counter(audio / cpu, benchmark::Counter::kAvgThreads);
}

void RegisterInstanceBenchmarks() {
  struct Run {
    const char* name;
    Scenario scenario;
    double seconds;
  };
  const Run runs[] = {{"BM_Instances/learning_3s", Scenario::kLearning, 3.0},
                      {"BM_Instances/learning_20s", Scenario::kLearning, 20.0},
                      {"BM_Instances/gliding_10s", Scenario::kGliding, 10.0}};
  for (const Run& run : runs) {
    auto* b = benchmark::RegisterBenchmark(run.name, BM_Instances, run.scenario);
    // A fixed stretch of audio per instance: learning changes as it goes, so every run of a
    // scenario must cover the same one.
    b->Iterations(Blocks(run.seconds))->Unit(benchmark::kMicrosecond)->UseRealTime();
    for (int n : {1, 2, 4, 8}) b->Threads(n);
  }
}

void PrintLoad(const char* when) {
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

// The console table, then per scenario and instance count the speed of one instance among N
// over that of one alone (medians when the run has repetitions).
class RatioTable : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!median && run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.run_name.function_name;
      Row& row = rows_[{name, static_cast<int>(run.threads)}];
      if (row.median && !median) continue;
      row.median = median;
      row.clock = run.counters.at("x_realtime_clock").value;
      row.cpu = run.counters.at("x_realtime_cpu").value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintTable() const {
    if (rows_.empty()) return;
    std::printf("\nper-instance speed against one instance alone (48 kHz, 512 frames, stereo)\n");
    std::printf("  %-24s %9s %12s %12s %12s %12s\n", "scenario", "instances", "x_rt clock", "ratio clock", "x_rt cpu",
                "ratio cpu");
    for (const auto& [key, row] : rows_) {
      const auto alone = rows_.find({key.first, 1});
      if (alone == rows_.end()) continue;
      std::printf("  %-24s %9d %12.1f %12.2f %12.1f %12.2f%s\n", key.first.c_str() + 3, key.second, row.clock,
                  row.clock / alone->second.clock, row.cpu, row.cpu / alone->second.cpu,
                  row.median ? "  (medians)" : "");
    }
  }

private:
  struct Row {
    double clock = 0.0;
    double cpu = 0.0;
    bool median = false;
  };
  std::map<std::pair<std::string, int>, Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  RegisterInstanceBenchmarks();
  benchmark::Initialize(&argc, argv);
  PrintLoad("before");
  RatioTable reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintLoad("after");
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
