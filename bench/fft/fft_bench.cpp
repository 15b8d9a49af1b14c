// The analysis transform next to FFTW, like for like: a forward transform of 8192 real
// single-precision samples (RealFft, which the spectrum analysis runs) against FFTW's real-input
// plan of the same size (fftwf_plan_dft_r2c_1d), planned with FFTW_PATIENT and with FFTW_MEASURE.
//
// Every repetition transforms fresh random data: a buffer transformed again and again grows until
// it holds infinities and NaN, which measures nothing real. Filling is not timed. After the
// Google Benchmark table, the contestants run interleaved in random order, one transform each per
// round on the same fresh input, their results are checked to agree, and the medians give the
// closing lines, among them "ratio to FFTW r2c patient: X" (below 1: ours is faster).
//
// The machine may be shared with other work: the interleaved medians are the figures to quote.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/complex_fft.h"
#include "dsp/fft_tables.h"

namespace {

using vardel::FftComplex;
using Clock = std::chrono::steady_clock;

constexpr int kSize = 8192;
constexpr int kRounds = 4000;

template <class T>
struct Aligned {
  explicit Aligned(std::size_t count)
      : data(static_cast<T*>(std::aligned_alloc(64, ((sizeof(T) * count + 63) / 64) * 64))) {}
  ~Aligned() { std::free(data); }
  Aligned(const Aligned&) = delete;
  Aligned& operator=(const Aligned&) = delete;
  T* data;
};

class FreshInput {
public:
  explicit FreshInput(unsigned seed) : rng_(seed) {}
  void Fill(float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = dist_(rng_);
  }

private:
  std::mt19937 rng_;
  std::uniform_real_distribution<float> dist_{-1.0f, 1.0f};
};

// One FFTW real-input plan, out of place as FFTW prefers, with its own buffers. FFTW_PATIENT
// planning takes a while; each plan is made once per process.
struct FftwRealPlan {
  explicit FftwRealPlan(unsigned flags) : in(kSize), out(kSize / 2 + 1) {
    plan = fftwf_plan_dft_r2c_1d(kSize, in.data, out.data, flags);
  }
  ~FftwRealPlan() { fftwf_destroy_plan(plan); }
  void Run() { fftwf_execute(plan); }
  Aligned<float> in;
  Aligned<fftwf_complex> out;
  fftwf_plan plan;
};

FftwRealPlan& Patient() {
  static FftwRealPlan plan(FFTW_PATIENT);
  return plan;
}
FftwRealPlan& Measure() {
  static FftwRealPlan plan(FFTW_MEASURE);
  return plan;
}

// ---- Google Benchmark table: each contestant alone, fresh data every iteration.

template <class Fill, class Run>
void TimeFresh(benchmark::State& state, Fill fill, Run run) {
  for (auto _ : state) {
    fill();
    const auto start = Clock::now();
    run();
    benchmark::ClobberMemory();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * kSize);
}

void BM_RealFft(benchmark::State& state) {
  vardel::InitFftTables();
  Aligned<float> buffer(kSize);
  FreshInput input(1);
  TimeFresh(
      state, [&] { input.Fill(buffer.data, kSize); }, [&] { vardel::RealFft(buffer.data, kSize, 0); });
}
BENCHMARK(BM_RealFft)->UseManualTime();

void BM_FftwR2c(benchmark::State& state, FftwRealPlan& (*planned)()) {
  FftwRealPlan& plan = planned();
  FreshInput input(1);
  TimeFresh(
      state, [&] { input.Fill(plan.in.data, kSize); }, [&] { plan.Run(); });
}
BENCHMARK_CAPTURE(BM_FftwR2c, patient, Patient)->UseManualTime();
BENCHMARK_CAPTURE(BM_FftwR2c, measure, Measure)->UseManualTime();

// The complex transform on its own (RealFft runs it at half the size), for reference only.
void BM_ComplexFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int inverse = static_cast<int>(state.range(1));
  vardel::InitFftTables();
  Aligned<FftComplex> buffer(static_cast<std::size_t>(n));
  FreshInput input(1);
  TimeFresh(
      state, [&] { input.Fill(&buffer.data[0].re, 2 * n); }, [&] { vardel::ComplexFft(buffer.data, n, inverse); });
}
BENCHMARK(BM_ComplexFft)
    ->UseManualTime()
    ->ArgNames({"n", "inverse"})
    ->Args({kSize / 2, 0})
    ->Args({kSize, 0})
    ->Args({kSize, 1});

// The routines every x86-64 processor runs, next to the dispatched ones above.
void BM_ComplexFftBaseline(benchmark::State& state) {
  vardel::InitFftTables();
  Aligned<FftComplex> buffer(kSize / 2);
  FreshInput input(1);
  const auto kernel = vardel::fft_detail::kFftKernelsBaseline.forward[12];
  TimeFresh(
      state, [&] { input.Fill(&buffer.data[0].re, kSize); }, [&] { kernel(buffer.data); });
}
BENCHMARK(BM_ComplexFftBaseline)->UseManualTime();

// ---- Interleaved comparison.

struct Contestant {
  const char* name;
  float* input;                                                        // where a round's fresh samples go
  void (*run)();                                                       // the timed transform
  void (*spectrum)(std::vector<double>& re, std::vector<double>& im);  // bins 0..n/2 afterwards
  std::vector<double> times;
};

float* gOurs = nullptr;

void RunOurs() { vardel::RealFft(gOurs, kSize, 0); }
void RunPatient() { Patient().Run(); }
void RunMeasure() { Measure().Run(); }

void OursSpectrum(std::vector<double>& re, std::vector<double>& im) {
  // RealFft leaves 2 X[k] at FftBinIndex(n/2, k) and (2 X[0], 2 X[n/2]) at position 0.
  const auto* z = reinterpret_cast<const FftComplex*>(gOurs);
  re[0] = static_cast<double>(z[0].re) / 2.0, im[0] = 0.0;
  re[kSize / 2] = static_cast<double>(z[0].im) / 2.0, im[kSize / 2] = 0.0;
  for (int k = 1; k < kSize / 2; ++k) {
    const FftComplex x = z[vardel::FftBinIndex(kSize / 2, k)];
    re[static_cast<std::size_t>(k)] = static_cast<double>(x.re) / 2.0;
    im[static_cast<std::size_t>(k)] = static_cast<double>(x.im) / 2.0;
  }
}
void FftwSpectrum(FftwRealPlan& plan, std::vector<double>& re, std::vector<double>& im) {
  for (int k = 0; k <= kSize / 2; ++k) {
    re[static_cast<std::size_t>(k)] = plan.out.data[k][0];
    im[static_cast<std::size_t>(k)] = plan.out.data[k][1];
  }
}
void PatientSpectrum(std::vector<double>& re, std::vector<double>& im) { FftwSpectrum(Patient(), re, im); }
void MeasureSpectrum(std::vector<double>& re, std::vector<double>& im) { FftwSpectrum(Measure(), re, im); }

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Returns false when the transforms disagree beyond single-precision rounding.
bool CompareInterleaved() {
  vardel::InitFftTables();
  Aligned<float> oursBuffer(kSize);
  gOurs = oursBuffer.data;
  std::vector<Contestant> contestants = {{"RealFft", oursBuffer.data, RunOurs, OursSpectrum, {}},
                                         {"FFTW r2c patient", Patient().in.data, RunPatient, PatientSpectrum, {}},
                                         {"FFTW r2c measure", Measure().in.data, RunMeasure, MeasureSpectrum, {}}};
  std::vector<float> fresh(kSize);
  FreshInput input(20261212);
  std::mt19937 order(7);
  std::vector<std::size_t> sequence = {0, 1, 2};
  const std::size_t bins = kSize / 2 + 1;
  std::vector<double> refRe(bins), refIm(bins), re(bins), im(bins);
  double worst = 0.0;
  for (int round = 0; round < kRounds; ++round) {
    input.Fill(fresh.data(), kSize);
    for (Contestant& c : contestants) std::memcpy(c.input, fresh.data(), sizeof(float) * kSize);
    std::shuffle(sequence.begin(), sequence.end(), order);
    for (std::size_t i : sequence) {
      const auto start = Clock::now();
      contestants[i].run();
      contestants[i].times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // Agreement, relative to the largest bin: single-precision rounding of 13 stages stays far
    // below 1e-5.
    contestants[1].spectrum(refRe, refIm);
    double peak = 0.0;
    for (std::size_t k = 0; k < bins; ++k) peak = std::max(peak, std::hypot(refRe[k], refIm[k]));
    for (std::size_t c : {std::size_t{0}, std::size_t{2}}) {
      contestants[c].spectrum(re, im);
      for (std::size_t k = 0; k < bins; ++k)
        worst = std::max(worst, std::hypot(re[k] - refRe[k], im[k] - refIm[k]) / peak);
    }
  }
  std::printf("\nInterleaved, %d rounds of fresh input, 8192-point real-input forward transform (medians):\n", kRounds);
  for (const Contestant& c : contestants) std::printf("  %-18s %8.2f us\n", c.name, Median(c.times));
  std::printf("largest deviation from FFTW r2c patient, relative to the largest bin: %.2e\n", worst);
  const double ours = Median(contestants[0].times);
  std::printf("ratio to FFTW r2c measure: %.3f\n", ours / Median(contestants[2].times));
  std::printf("ratio to FFTW r2c patient: %.3f\n", ours / Median(contestants[1].times));
  if (!(worst < 1e-5)) {
    std::printf("the transforms disagree\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const bool agree = CompareInterleaved();
  benchmark::Shutdown();
  return agree ? 0 : 1;
}
