#pragma once
// Measures what a filter does to a sine: the level in dB of its steady-state output relative to
// its input, from the sine and cosine correlations over a long window.

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace vardel::test {

// process filters a block in place and is called on consecutive blocks of at most blockSize samples.
inline double ToneGainDb(const std::function<void(double*, int)>& process, double hz, double sampleRate,
                         int settleSamples = 1 << 14, int measureSamples = 1 << 16, int blockSize = 509) {
  const int total = settleSamples + measureSamples;
  std::vector<double> x(static_cast<std::size_t>(total));
  const double w = 2 * std::numbers::pi * hz / sampleRate;
  for (int i = 0; i < total; ++i) x[static_cast<std::size_t>(i)] = std::sin(w * i);
  std::vector<double> y = x;
  for (int start = 0; start < total; start += blockSize) {
    process(y.data() + start, std::min(blockSize, total - start));
  }
  auto amplitude = [&](const std::vector<double>& v) {
    double s = 0, c = 0;
    for (int i = settleSamples; i < total; ++i) {
      s += v[static_cast<std::size_t>(i)] * std::sin(w * i);
      c += v[static_cast<std::size_t>(i)] * std::cos(w * i);
    }
    return std::hypot(s, c);
  };
  return 20 * std::log10(amplitude(y) / amplitude(x));
}

}  // namespace vardel::test
