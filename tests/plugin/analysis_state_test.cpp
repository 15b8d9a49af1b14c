#include <gtest/gtest.h>

#include "plugin_harness.h"

namespace vardel {
namespace {

// Histories, windows and transforms start silent: the first analyses of a new instance fed silence
// publish silence, in and out, with nothing left over from before.
TEST(AnalysisState, ANewInstanceAnalysesSilenceAsSilence) {
  for (double rate : {44100.0, 48000.0}) {
    SCOPED_TRACE(rate);
    test::PluginHarness h(rate, 512);
    for (int b = 0; b < 4; ++b) h.Process(512);  // in[] is zero; an analysis every 256 samples
    for (int bin = 0; bin < PublishedSpectrum::kBinCount; ++bin) {
      ASSERT_EQ(h.plugin->PublishedInputSpectrum().Load(bin), 0.0) << "bin " << bin;
      ASSERT_EQ(h.plugin->PublishedOutputSpectrum().Load(bin), 0.0) << "bin " << bin;
    }
    EXPECT_FALSE(h.Snapshot().learningComplete);
  }
}

}  // namespace
}  // namespace vardel
