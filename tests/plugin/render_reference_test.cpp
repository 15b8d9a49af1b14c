// The plug-in's output on a fixed input, against a stored rendering: whatever is done to make
// processing cheaper, what a user hears may change only by floating-point rounding.
//
// Each case learns from resonant noise, then renders applied bands, "Effect amount" moved at every
// block (every band gliding), the limits moved across bands and "Delta". The learned bands and,
// per chunk of 512 output samples, the RMS and the chunk's first sample of each channel are
// compared. Single-precision rounding in the analysis moves a learned cut by about 1e-6 dB and the
// output by about 1e-8 of its level; the tolerances leave room for that tenfold and more, while
// anything that changes the sound moves these figures by orders of magnitude more.
//
// To store a new rendering after an intended change of the sound, run this test with
// VARDEL_WRITE_RENDER_REFERENCE=1 and commit tests/plugin/data/render_reference.txt.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_harness.h"
#include "resonant_noise.h"

namespace vardel {
namespace {

constexpr int kChunk = 512;

struct Case {
  const char* name;
  int channels;
  int blockSize;
};

struct Rendering {
  std::vector<double> bands;   // frequency, Q, learned gain of each enabled band
  std::vector<double> chunks;  // per chunk and channel: RMS, first sample
};

Rendering Render(const Case& c) {
  test::PluginHarness h(48000.0, c.blockSize, c.channels);
  test::ResonantNoise source(48000.0, {440.0, 1250.0, 2900.0, 4700.0, 9100.0}, 77);
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0.0, 0.01);
  // The right channel differs from the left, so stereo bands see two signals.
  auto fill = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      const double x = source.Next();
      h.in[0][static_cast<std::size_t>(i)] = x;
      h.in[1][static_cast<std::size_t>(i)] = 0.8 * x + noise(random);
    }
  };

  h.SetParam(kParamLearnMode, kLearnModeFromPlayToStop);
  h.plugin->SetTransportPlaying(true);
  for (int done = 0; done < 48000 * 5; done += c.blockSize) {
    fill(c.blockSize);
    h.Process(c.blockSize);
  }
  h.Stop(c.blockSize);

  Rendering r;
  std::vector<std::vector<double>> out(static_cast<std::size_t>(c.channels));
  const int blocks = 48000 * 4 / c.blockSize;
  double amount = 50.0;
  for (int b = 0; b < blocks; ++b) {
    const double seconds = double(b) * c.blockSize / 48000.0;
    if (seconds >= 1.0 && seconds < 2.5) {  // a knob dragged down and up again
      amount += seconds < 1.75 ? -0.4 : 0.4;
      h.SetParam(kParamEffectAmount, amount);
    }
    if (b == blocks * 5 / 8) h.SetParam(kParamLowerLimit, 2000.0);  // bands below leave the range
    if (b == blocks * 6 / 8) h.SetParam(kParamLowerLimit, 20.0);    // and come back
    if (b == blocks * 7 / 8) h.SetParam(kParamDelta, 1.0);
    fill(c.blockSize);
    h.Process(c.blockSize);
    for (int ch = 0; ch < c.channels; ++ch) {
      out[static_cast<std::size_t>(ch)].insert(out[static_cast<std::size_t>(ch)].end(), h.out[ch].begin(),
                                               h.out[ch].begin() + c.blockSize);
    }
  }
  for (const LearnedBand& band : h.Snapshot().bands) {
    if (band.enabled) r.bands.insert(r.bands.end(), {double(band.frequency), band.q, band.learnedGain});
  }
  for (std::size_t start = 0; start + kChunk <= out[0].size(); start += kChunk) {
    for (const auto& channel : out) {
      double sum = 0.0;
      for (int i = 0; i < kChunk; ++i)
        sum += channel[start + static_cast<std::size_t>(i)] * channel[start + static_cast<std::size_t>(i)];
      r.chunks.insert(r.chunks.end(), {std::sqrt(sum / kChunk), channel[start]});
    }
  }
  return r;
}

const Case kCases[] = {{"stereo-128", 2, 128}, {"mono-512", 1, 512}, {"stereo-2048", 2, 2048}};

std::string Line(const char* name, const char* what, const std::vector<double>& values) {
  std::ostringstream s;
  s.precision(17);
  s << name << ' ' << what << ' ' << values.size();
  for (double v : values) s << ' ' << v;
  return s.str();
}

std::vector<double> ReadLine(std::istream& in, const std::string& name, const std::string& what) {
  std::string n, w;
  std::size_t count = 0;
  in >> n >> w >> count;
  EXPECT_EQ(n, name);
  EXPECT_EQ(w, what);
  std::vector<double> v(count);
  for (double& x : v) in >> x;
  return v;
}

TEST(RenderReference, OutputMatchesTheStoredRenderingWithinRounding) {
  if (std::getenv("VARDEL_WRITE_RENDER_REFERENCE")) {
    std::ofstream file(VARDEL_RENDER_REFERENCE);
    for (const Case& c : kCases) {
      const Rendering r = Render(c);
      file << Line(c.name, "bands", r.bands) << '\n' << Line(c.name, "chunks", r.chunks) << '\n';
    }
    GTEST_SKIP() << "wrote " << VARDEL_RENDER_REFERENCE;
  }
  std::ifstream file(VARDEL_RENDER_REFERENCE);
  ASSERT_TRUE(file) << VARDEL_RENDER_REFERENCE;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> bands = ReadLine(file, c.name, "bands");
    const std::vector<double> chunks = ReadLine(file, c.name, "chunks");
    const Rendering r = Render(c);
    ASSERT_EQ(r.bands.size(), bands.size());
    ASSERT_FALSE(bands.empty());
    double worstCut = 0.0, worstChunk = 0.0;
    for (std::size_t i = 0; i < bands.size(); i += 3) {
      worstCut = std::max(worstCut, std::fabs(r.bands[i + 2] - bands[i + 2]));
      EXPECT_EQ(r.bands[i], bands[i]) << "frequency of band " << i / 3;
      EXPECT_NEAR(r.bands[i + 1], bands[i + 1], 1e-9 * bands[i + 1]) << "Q of band " << i / 3;
      EXPECT_NEAR(r.bands[i + 2], bands[i + 2], 5e-5) << "learned cut of band " << i / 3;
    }
    ASSERT_EQ(r.chunks.size(), chunks.size());
    int reported = 0;
    for (std::size_t i = 0; i < chunks.size(); i += 2) {
      const double rms = chunks[i];
      worstChunk =
          std::max({worstChunk, std::fabs(r.chunks[i] - rms) / rms, std::fabs(r.chunks[i + 1] - chunks[i + 1]) / rms});
      const bool close = std::fabs(r.chunks[i] - rms) <= 1e-6 * rms + 1e-12 &&
                         std::fabs(r.chunks[i + 1] - chunks[i + 1]) <= 1e-6 * rms + 1e-12;
      if (!close && reported++ < 5) {
        ADD_FAILURE() << "chunk " << i / 2 << ": RMS " << r.chunks[i] << " (stored " << rms << "), first sample "
                      << r.chunks[i + 1] << " (stored " << chunks[i + 1] << ")";
      }
    }
    EXPECT_EQ(reported, 0);
    std::printf("%s: learned cuts within %.3g dB, chunks within %.3g of their RMS\n", c.name, worstCut, worstChunk);
  }
}

}  // namespace
}  // namespace vardel
