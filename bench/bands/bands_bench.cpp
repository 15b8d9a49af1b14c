// Cost of the plug-in's filtering: 50 bell bands in series on a stereo block of 512 frames at
// 48 kHz, settled and while every band glides, each band through its own FilterBlock and all of
// them through the series pass the plug-in runs. For scale, the same 50 sections through a
// textbook direct form II loop, band after band and channel after channel: what a plain equaliser
// does per settled band. It is a reference, not a floor: the series pass interleaves sections and
// beats it.
//
// "per_band_sample" is the time per band, channel and sample, the unit equalisers are compared in.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "dsp/band_series.h"
#include "dsp/biquad_designs.h"
#include "dsp/eq_band.h"

namespace {

constexpr int kBands = 50;
constexpr int kFrames = 512;
constexpr int kRate = 48000;

std::vector<double> Noise(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  std::vector<double> v(kFrames);
  for (double& x : v) x = u(rng);
  return v;
}

struct Stereo {
  std::vector<double> left = Noise(1), right = Noise(2);
  std::array<double*, 2> channels{left.data(), right.data()};
};

std::int32_t BandHz(int i) { return 60 + 300 * i; }

std::vector<std::unique_ptr<vardel::eqBand>> MakeBands() {
  std::vector<std::unique_ptr<vardel::eqBand>> bands;
  for (int i = 0; i < kBands; ++i) {
    auto b = std::make_unique<vardel::eqBand>();
    b->SetFilterType(vardel::kPeak);
    b->RebuildForSampleRate(kRate);
    b->SetBandFrequency(BandHz(i));
    b->SetBandQ(4);
    b->SetBandGain(-6);
    b->SetBandEnabled(true);
    bands.push_back(std::move(b));
  }
  return bands;
}

void ReportRealTime(benchmark::State& state) {
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / kRate, benchmark::Counter::kIsRate);
  // Seconds per band, channel and sample, shown with its SI prefix (e.g. "2.9n").
  state.counters["per_band_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBands * kFrames * 2,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<vardel::eqBand*> Pointers(const std::vector<std::unique_ptr<vardel::eqBand>>& bands) {
  std::vector<vardel::eqBand*> out;
  for (const auto& b : bands) out.push_back(b.get());
  return out;
}

// The textbook loop: the same 50 sections as plain coefficients and two doubles of state per
// channel, one section and one channel at a time.
void BM_TextbookBiquadLoop(benchmark::State& state) {
  struct Section {
    double a1, a2, b0, b1, b2;
  };
  std::array<Section, kBands> sections{};
  for (std::size_t i = 0; i < kBands; ++i) {
    Dsp::Biquad b;
    vardel::DesignPeakBiquad(b, kRate, BandHz(static_cast<int>(i)), -6, vardel::BandwidthOctavesFromQ(4));
    sections[i] = {b.getA1(), b.getA2(), b.getB0(), b.getB1(), b.getB2()};
  }
  std::array<std::array<double, 2>, kBands * 2> state2{};
  Stereo io;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBands; ++i) {
      const Section& s = sections[i];
      for (std::size_t c = 0; c < 2; ++c) {
        double* x = io.channels[c];
        double v1 = state2[i * 2 + c][0], v2 = state2[i * 2 + c][1];
        for (int n = 0; n < kFrames; ++n) {
          const double w = x[n] - s.a1 * v1 - s.a2 * v2;
          x[n] = s.b0 * w + s.b1 * v1 + s.b2 * v2;
          v2 = v1;
          v1 = w;
        }
        state2[i * 2 + c] = {v1, v2};
      }
    }
    benchmark::DoNotOptimize(io.left.data());
    benchmark::ClobberMemory();
  }
  ReportRealTime(state);
}
BENCHMARK(BM_TextbookBiquadLoop);

void BM_PeakBandsSteady(benchmark::State& state) {
  auto bands = MakeBands();
  Stereo io;
  for (int settle = 0; settle < 8; ++settle) {
    for (auto& b : bands) b->FilterBlock(io.channels.data(), kFrames);
  }
  for (auto _ : state) {
    for (auto& b : bands) b->FilterBlock(io.channels.data(), kFrames);
    benchmark::DoNotOptimize(io.left.data());
    benchmark::ClobberMemory();
  }
  ReportRealTime(state);
}
BENCHMARK(BM_PeakBandsSteady);

// The same settled bands as the plug-in runs them: all in one pass.
void BM_PeakBandSeriesSteady(benchmark::State& state) {
  auto bands = MakeBands();
  const auto series = Pointers(bands);
  Stereo io;
  for (int settle = 0; settle < 8; ++settle) vardel::FilterBandSeries(series.data(), series.size(), io.channels.data(), kFrames);
  for (auto _ : state) {
    vardel::FilterBandSeries(series.data(), series.size(), io.channels.data(), kFrames);
    benchmark::DoNotOptimize(io.left.data());
    benchmark::ClobberMemory();
  }
  ReportRealTime(state);
}
BENCHMARK(BM_PeakBandSeriesSteady);

// Every band receives a new gain each block, as when "Effect amount" moves at every block (or
// while learning re-applies its bands), so every sample of every band is filtered with freshly
// designed coefficients.
void BM_PeakBandsGliding(benchmark::State& state) {
  auto bands = MakeBands();
  Stereo io;
  bool deeper = false;
  for (auto _ : state) {
    deeper = !deeper;
    for (auto& b : bands) {
      b->SetBandGain(deeper ? -12 : -6);
      b->FilterBlock(io.channels.data(), kFrames);
    }
    benchmark::DoNotOptimize(io.left.data());
    benchmark::ClobberMemory();
  }
  ReportRealTime(state);
}
BENCHMARK(BM_PeakBandsGliding);

void BM_PeakBandSeriesGliding(benchmark::State& state) {
  auto bands = MakeBands();
  const auto series = Pointers(bands);
  Stereo io;
  bool deeper = false;
  for (auto _ : state) {
    deeper = !deeper;
    for (auto& b : bands) b->SetBandGain(deeper ? -12 : -6);
    vardel::FilterBandSeries(series.data(), series.size(), io.channels.data(), kFrames);
    benchmark::DoNotOptimize(io.left.data());
    benchmark::ClobberMemory();
  }
  ReportRealTime(state);
}
BENCHMARK(BM_PeakBandSeriesGliding);

}  // namespace

BENCHMARK_MAIN();
