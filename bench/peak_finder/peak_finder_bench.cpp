// One analysis step of learning as the plug-in runs it: AccumulateSpectrum and FindPeaks on the
// 4096 magnitudes of an 8192-point analysis, harmonic count 60.
//
// The spectra imitate a voice with a few room resonances: a harmonic series on a 1/f slope with
// frame-to-frame level jitter, some narrow resonances that ring out above it, and a noise floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/spectrum_peak_finder.h"

namespace {

constexpr int kBins = 4096;
constexpr int kFrames = 64;  // distinct spectra, cycled, so the peak hold keeps changing a little

std::vector<std::vector<double>> MakeSpectra() {
  std::mt19937 rng(7);
  std::normal_distribution<double> jitter(0.0, 0.15);
  std::uniform_real_distribution<double> noise(0.0, 1.0);
  const double fundamentalBin = 41.3;                       // ~240 Hz at 48 kHz, 8192 points
  const std::size_t resonances[] = {187, 355, 612, 1033, 1420, 2301};  // narrow peaks between harmonics
  std::vector<std::vector<double>> spectra(kFrames, std::vector<double>(kBins));
  for (auto& spectrum : spectra) {
    for (double& v : spectrum) v = 0.002 * noise(rng);
    for (int h = 1; h * fundamentalBin < kBins - 2; ++h) {
      const double centre = h * fundamentalBin;
      const double level = std::exp(jitter(rng)) / h;
      for (int i = static_cast<int>(centre) - 2; i <= static_cast<int>(centre) + 2; ++i) {
        const double d = i - centre;
        spectrum[static_cast<std::size_t>(i)] += level * std::exp(-d * d);
      }
    }
    for (std::size_t r : resonances) {
      spectrum[r - 1] += 0.05;
      spectrum[r] += 0.4 * std::exp(jitter(rng));
      spectrum[r + 1] += 0.05;
    }
  }
  return spectra;
}

void BM_AccumulateAndFindPeaks(benchmark::State& state) {
  const auto spectra = MakeSpectra();
  vardel::SpectrumPeakFinder finder(kBins);
  finder.SetHarmonicCount(60);
  // Warm up the run so candidates exist, as in the middle of a learning.
  for (const auto& s : spectra) {
    finder.AccumulateSpectrum(s.data());
    finder.FindPeaks();
  }
  std::size_t frame = 0;
  for (auto _ : state) {
    finder.AccumulateSpectrum(spectra[frame].data());
    finder.FindPeaks();
    benchmark::DoNotOptimize(finder.Peaks().data());
    frame = (frame + 1) % kFrames;
  }
  state.counters["peaks"] = static_cast<double>(finder.Peaks().size());
  state.counters["candidates"] = static_cast<double>(finder.Candidates().size());
}
BENCHMARK(BM_AccumulateAndFindPeaks);

}  // namespace

BENCHMARK_MAIN();
