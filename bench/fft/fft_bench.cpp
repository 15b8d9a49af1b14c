// The analysis transform (8192 points, forward, in place) next to FFTW's single-precision in-place
// plan of the same size, in the same run, with the ratio printed at the end.
//
// Each benchmark transforms the same buffer over and over, as FFTW's own benchFFT does: the values
// grow and eventually overflow, which does not change the speed of vector arithmetic (only
// subnormal values would, and growing values never become subnormal).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "dsp/complex_fft.h"
#include "dsp/fft_tables.h"

namespace {

using vardel::FftComplex;

constexpr int kAnalysisSize = 8192;

struct AlignedBuffer {
  explicit AlignedBuffer(int n) : data(static_cast<FftComplex*>(std::aligned_alloc(64, sizeof(FftComplex) * n))) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int i = 0; i < n; ++i) data[i] = {dist(rng), dist(rng)};
  }
  ~AlignedBuffer() { std::free(data); }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  FftComplex* data;
};

void BM_ComplexFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int inverse = static_cast<int>(state.range(1));
  vardel::InitFftTables();
  AlignedBuffer buffer(n);
  for (auto _ : state) {
    vardel::ComplexFft(buffer.data, n, inverse);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ComplexFft)->ArgNames({"n", "inverse"})->Args({kAnalysisSize, 0})->Args({kAnalysisSize, 1})
    ->Args({1024, 0})->Args({32768, 0});

// The routines every x86-64 processor runs, for comparison with the dispatched ones above.
void BM_ComplexFftBaseline(benchmark::State& state) {
  vardel::InitFftTables();
  AlignedBuffer buffer(kAnalysisSize);
  const auto kernel = vardel::fft_detail::kFftKernelsBaseline.forward[13];
  for (auto _ : state) {
    kernel(buffer.data);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComplexFftBaseline);

void BM_FftwForward(benchmark::State& state) {
  AlignedBuffer buffer(kAnalysisSize);
  auto* data = reinterpret_cast<fftwf_complex*>(buffer.data);
  // FFTW_MEASURE overwrites the buffer while planning; its contents do not matter here.
  fftwf_plan plan = fftwf_plan_dft_1d(kAnalysisSize, data, data, FFTW_FORWARD, FFTW_MEASURE);
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
}
BENCHMARK(BM_FftwForward);

// Keeps the time per iteration of every run so the ratio can be printed after the table. With
// --benchmark_repetitions the medians are used, which resist the noise of a shared machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians_.count(name)) {
        times_[name] = {run.GetAdjustedRealTime(), run.time_unit};
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = {run.GetAdjustedRealTime(), run.time_unit};
        medians_[name] = true;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio() const {
    const std::string ours = "BM_ComplexFft/n:8192/inverse:0", fftw = "BM_FftwForward";
    if (!times_.count(ours) || !times_.count(fftw)) return;
    const Time a = times_.at(ours), b = times_.at(fftw);
    if (a.unit != b.unit) return;
    std::printf("\n8192-point forward%s: ComplexFft %.0f %s, FFTW (FFTW_MEASURE) %.0f %s, ratio %.2f\n",
                medians_.count(ours) ? " (medians)" : "", a.value, benchmark::GetTimeUnitString(a.unit), b.value,
                benchmark::GetTimeUnitString(b.unit), a.value / b.value);
  }

private:
  struct Time {
    double value;
    benchmark::TimeUnit unit;
  };
  std::map<std::string, Time> times_;
  std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
