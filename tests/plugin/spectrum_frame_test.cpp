/*
 * Tests the spectrum frames the plug-in sends to its web page: the 256 log-spaced display points,
 * their analysis bins and decibel levels, the JSON text WriteSpectrumFrame produces, and the idle
 * tick that sends one frame to an attached view. FrameSession wraps a PluginHarness with a
 * RecordingWebView; Tick parses the single SAMFD call a tick makes and Process feeds Gaussian
 * noise in 512-sample blocks. The later tests drive learning, applying, state restore and restarts
 * through VardelOrvantheTestAccess and read the "complete" flag and the "eq" curve each frame
 * carries.
 */
#include "plugin/spectrum_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <vector>
#include <string>

#include <nlohmann/json.hpp>

#include "decimal_comma_locale.h"
#include "editor/message_tags.h"
#include "page_session.h"
#include "plugin/parameters.h"
#include "plugin_harness.h"
#include "resonant_noise.h"
#include "vardel_orvanthe_test_access.h"

namespace vardel {
namespace {

TEST(SpectrumPoints, FrequenciesAreLogSpacedAndTruncatedToOneDecimal) {
  struct Case {
    std::int32_t point;
    double hz;
  };
  // Point 0 is 20 Hz and point 255 is 20 kHz, so 127 and 128 straddle their geometric middle of
  // about 632 Hz. Point 3 comes to about 21.69 Hz, which truncates to 21.6 where rounding would
  // give 21.7.
  const Case cases[] = {{0, 20.0}, {1, 20.5}, {2, 21.1}, {3, 21.6}, {127, 623.9}, {128, 641.0}, {255, 20000.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(SpectrumPointFrequency(c.point), c.hz) << c.point;
    EXPECT_EQ(SpectrumPointFrequencies()[static_cast<std::size_t>(c.point)], c.hz) << c.point;
  }
  // Strictly rising, so truncation never merges two neighbouring points into one frequency.
  for (std::size_t i = 1; i < SpectrumPointFrequencies().size(); ++i)
    EXPECT_GT(SpectrumPointFrequencies()[i], SpectrumPointFrequencies()[i - 1]) << i;
  // The macOS deliverable multiplies the tenths by 0.1: the same points but for a last digit.
  constexpr auto kMac = FrameFrequencyMethod::kMultiplyByTenth;
  // 6239 tenths times 0.1 rounds to the double just above 623.9, so an exact comparison tells the
  // two methods apart.
  EXPECT_EQ(SpectrumPointFrequency(127, kMac), 623.9000000000001);
  EXPECT_EQ(SpectrumPointFrequencies(kMac)[127], 623.9000000000001);
  EXPECT_EQ(SpectrumPointFrequency(255, kMac), 20000.0);
}

TEST(SpectrumPoints, BinsAreTheNearestAnalysisBins) {
  struct Case {
    std::int32_t sampleRate;
    std::int32_t point;
    std::int32_t bin;
  };
  // The bin is the frequency times 8192 over the sample rate, rounded: 20 Hz at 44.1 kHz is 3.715,
  // giving 4; 20 kHz at 96 kHz is 1706.7, giving 1707. At 32 kHz, point 247 lands on 4122.
  const Case cases[] = {
      {44100, 0, 4}, {44100, 255, 3715}, {48000, 0, 3}, {48000, 255, 3413}, {96000, 255, 1707},
      {32000, 246, 4012},  // still inside the spectrum
      {32000, 247, 4122},  // about 16.1 kHz: beyond bin 4095 from here on
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpectrumPointBin(SpectrumPointFrequency(c.point), c.sampleRate), c.bin) << c.sampleRate << " " << c.point;
  // 5.5 bin widths, exactly halfway between bins 5 and 6.
  EXPECT_EQ(SpectrumPointBin(5.0 * 48000 / 8192 + 0.5 * 48000 / 8192, 48000), 6) << "halves away from zero";
}

TEST(SpectrumPoints, LevelsHaveAFloorAndTheCutCurveHasNone) {
  // The spectrum floor applies to zero, to values far below it (1e-9 would be -180 dB) and to NaN
  // alike.
  EXPECT_EQ(SpectrumLevelDb(0.0), -120.0);
  EXPECT_EQ(SpectrumLevelDb(1e-9), -120.0);
  EXPECT_EQ(SpectrumLevelDb(std::numeric_limits<double>::quiet_NaN()), -120.0);
  EXPECT_NEAR(SpectrumLevelDb(1.0), 0.0, 1e-15);
  // The sign is dropped: -0.5 reads as 20 log10 0.5.
  EXPECT_NEAR(SpectrumLevelDb(-0.5), -6.020599913279624, 1e-12);
  EXPECT_NEAR(SpectrumLevelDb(10.0), 20.0, 1e-12);
  EXPECT_EQ(CutCurveLevelDb(1.0), 0.0);
  // The cut curve goes below the spectrum's -120 dB floor, and zero gives an infinite level rather
  // than a clamped one.
  EXPECT_NEAR(CutCurveLevelDb(1e-7), -140.0, 1e-9);
  EXPECT_FALSE(std::isfinite(CutCurveLevelDb(0.0)));
}

TEST(SpectrumFrameDocument, IsCompactSortedJsonWithPointsAndNulls) {
  test::DecimalCommaLocale locale;  // the host's locale must not reach the numbers
  ASSERT_TRUE(locale.Active());
  SpectrumFrame frame;
  frame.complete = true;
  frame.in.fill(-120.0);
  frame.out.fill(-120.0);
  frame.eq[0] = -0.5;
  frame.eq[1] = -std::numeric_limits<double>::infinity();
  frame.in[2] = -3.25;
  const std::string text = WriteSpectrumFrame(frame);

  // Keys come in sorted order, every double carries a decimal point (0.0, -120.0), and negative
  // infinity is written as null. eq[2] shows an unset curve point reads 0.0.
  EXPECT_EQ(text.rfind(R"({"complete":true,"eq":[-0.5,null,0.0,)", 0), 0u) << text.substr(0, 60);
  EXPECT_NE(text.find(R"(],"freqs":[20.0,20.5,21.1,21.6,)"), std::string::npos);
  EXPECT_NE(text.find(R"(],"in":[-120.0,-120.0,-3.25,-120.0,)"), std::string::npos);
  // Point 128's frequency appears in full tenths.
  EXPECT_NE(text.find(R"(,641.0,)"), std::string::npos);
  EXPECT_EQ(text.find(' '), std::string::npos);
  EXPECT_TRUE(text.ends_with(",-120.0]}"));

  const auto document = nlohmann::json::parse(text);
  // Each array holds one value per display point.
  for (const char* key : {"eq", "freqs", "in", "out"}) EXPECT_EQ(document[key].size(), 256u) << key;
}

// A plug-in set up for processing with a recording web view, reading the frames its ticks send.
class FrameSession {
public:
  FrameSession(double sampleRate, std::int32_t blockSize) : h(sampleRate, blockSize) { h.plugin->AttachWebView(&view); }

  // One idle tick; the frame it sent, parsed (null when none was sent).
  nlohmann::json Tick() {
    // Cleared first so that Scripts() holds only what this tick sent.
    view.ClearScripts();
    h.plugin->OnIdleTick();
    if (view.Scripts().empty()) return nullptr;
    EXPECT_EQ(view.Scripts().size(), 1u);
    const auto call = test::ParsePageCall(view.Scripts().back());
    EXPECT_TRUE(call && call->function == "SAMFD" && call->msgTag == kMsgTagSpectrumFrame);
    // The recorder is asked whether the script at index 0 may be dropped.
    EXPECT_TRUE(view.IsDroppable(0)) << "the next tick's frame replaces it";
    return call ? nlohmann::json::parse(call->text) : nlohmann::json();
  }

  void Process(double seconds, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 0.1);
    // Whole blocks only: half a second at 48 kHz is 46.875 blocks, so 46 are processed.
    const int blocks = static_cast<int>(seconds * h.plugin->GetSampleRate() / 512);
    for (int b = 0; b < blocks; ++b) h.ProcessFrom([&] { return noise(random); }, 512);
  }

  test::PluginHarness h;
  webview::RecordingWebView view;
};

// at() throws when the key is missing, which fails the test instead of reading an empty array.
std::vector<double> Values(const nlohmann::json& frame, const char* key) { return frame.at(key).get<std::vector<double>>(); }

TEST(SpectrumFrames, NoneBeforeTheFirstProcessingResetNorWithoutAView) {
  test::SettingsSandbox sandbox;
  auto plugin = NewPluginInstance(InstanceInfo{});
  webview::RecordingWebView view;
  plugin->AttachWebView(&view);
  // No processing reset has happened yet, so there is nothing to send even with a view attached.
  plugin->OnIdleTick();
  EXPECT_TRUE(view.Scripts().empty());

  plugin->SetSampleRate(44100.0);
  plugin->SetBlockSize(512);
  plugin->ResetProcessing();
  plugin->OnIdleTick();
  EXPECT_EQ(view.Scripts().size(), 1u);

  plugin->DetachWebView();
  // Once detached, ticks send nothing, so the count stays at the one earlier frame.
  plugin->OnIdleTick();
  EXPECT_EQ(view.Scripts().size(), 1u);
}

TEST(SpectrumFrames, AViewThatIsLoadingDropsFramesRatherThanQueueingThem) {
  test::PluginHarness h(48000.0, 512);
  webview::RecordingWebView view({.dropScriptsWhileLoading = true});  // as WKWebView does
  h.plugin->AttachWebView(&view);
  view.ReportReady();  // the page-load hook starts loading the page
  ASSERT_TRUE(view.IsLoading());
  h.plugin->OnIdleTick();
  EXPECT_TRUE(view.Scripts().empty());
  // The frame is counted as dropped rather than held back for later.
  EXPECT_EQ(view.DroppedScriptCount(), 1u);
  view.CompleteLoad();
  view.ClearScripts();
  h.plugin->OnIdleTick();
  ASSERT_EQ(view.Scripts().size(), 1u);
  // After loading completes, the next tick's frame arrives as a SAMFD call.
  EXPECT_EQ(view.Scripts()[0].rfind("SAMFD(90, ", 0), 0u);
}

TEST(SpectrumFrames, SilenceReadsTheFloorAndDisabledBandsAFlatCurve) {
  FrameSession s(48000.0, 512);
  const auto frame = s.Tick();
  ASSERT_TRUE(frame.is_object());
  // No learning has finished yet.
  EXPECT_EQ(frame.at("complete"), false);
  // The frequencies written follow the method the deliverable's configuration picks.
  const SpectrumPointValues& freqs = SpectrumPointFrequencies(BuildDeliverableConfig().frameFrequencies);
  EXPECT_EQ(Values(frame, "freqs"), std::vector<double>(freqs.begin(), freqs.end()));
  EXPECT_EQ(Values(frame, "in"), std::vector<double>(256, -120.0));
  EXPECT_EQ(Values(frame, "out"), std::vector<double>(256, -120.0));
  // No band is enabled, so the curve is 0 dB everywhere.
  EXPECT_EQ(Values(frame, "eq"), std::vector<double>(256, 0.0));

  s.Process(0.5, 7);  // silence after processing too
  for (auto& v : s.h.in) std::fill(v.begin(), v.end(), 0.0);
  // 20 blocks of 512 give 10240 zeros, more than the 8192 samples the bin spacing implies, so none
  // of the noise stays in the analysed span.
  for (int b = 0; b < 20; ++b) s.h.Process(512);
  EXPECT_EQ(Values(s.Tick(), "in"), std::vector<double>(256, -120.0));
}

// The output spectrum only feeds the frames, so it is analysed only while a view receives them;
// the first frame after a view appears already shows the current output, as does the first
// after one returns, and while the page is open every block's analysis keeps it current.
TEST(SpectrumFrames, TheOutputIsAnalysedWhileAViewReceivesFramesAndCaughtUpWhenOneAppears) {
  test::PluginHarness h(48000.0, 512);
  webview::RecordingWebView view;
  auto tick = [&] {
    view.ClearScripts();
    h.plugin->OnIdleTick();
    EXPECT_EQ(view.Scripts().size(), 1u);
    return nlohmann::json::parse(test::ParsePageCall(view.Scripts().back())->text);
  };
  // Both tones advance the same phase, so switching from one to the other continues without a
  // jump.
  double phase = 0.0;
  auto sine = [&](double hz) {
    return std::function<double()>([&phase, hz] {
      phase += 2.0 * 3.14159265358979323846 * hz / 48000.0;
      return 0.5 * std::sin(phase);
    });
  };
  // 20 Hz × 1000^(145/255) is about 1016 Hz.
  const std::size_t point1k = 145;
  ASSERT_NEAR(SpectrumPointFrequencies()[point1k], 1000.0, 20.0);
  auto tone = sine(1000.0);
  for (int b = 0; b < 40; ++b) h.ProcessFrom(tone, 512);
  // Bin 171 is the one nearest 1 kHz at 48 kHz: 1000 × 8192 / 48000 is 170.7.
  EXPECT_EQ(h.plugin->PublishedOutputSpectrum().Load(171), 0.0) << "no view: the output was not analysed";

  h.plugin->AttachWebView(&view);
  auto frame = tick();
  // With no band enabled the output equals the input, so a current output analysis reads the same
  // level.
  EXPECT_NEAR(Values(frame, "out")[point1k], Values(frame, "in")[point1k], 1e-6) << "the first frame is current";
  EXPECT_GT(Values(frame, "out")[point1k], -50.0);

  // While frames are wanted, blocks analyse the output: a new tone shows without a catch-up.
  auto higher = sine(4000.0);
  for (int b = 0; b < 40; ++b) h.ProcessFrom(higher, 512);
  frame = tick();
  EXPECT_NEAR(Values(frame, "out")[point1k], Values(frame, "in")[point1k], 1e-6);
  // With the 4 kHz tone playing, the 1 kHz point drops far down in both spectra.
  EXPECT_LT(Values(frame, "out")[point1k], -90.0);

  // Closed, then opened again after the sound changed back.
  h.plugin->DetachWebView();
  // A tick with no view, then 40 blocks of the 1 kHz tone that no view is receiving.
  h.plugin->OnIdleTick();
  for (int b = 0; b < 40; ++b) h.ProcessFrom(tone, 512);
  h.plugin->AttachWebView(&view);
  frame = tick();
  EXPECT_NEAR(Values(frame, "out")[point1k], Values(frame, "in")[point1k], 1e-6);
  EXPECT_GT(Values(frame, "out")[point1k], -50.0);
}

TEST(SpectrumFrames, At32kHzThePointsBeyondTheLastBinReadTheFloor) {
  FrameSession s(32000.0, 512);
  s.Process(1.0, 11);
  const auto frame = s.Tick();
  const auto in = Values(frame, "in");
  const auto out = Values(frame, "out");
  // Points 0 to 246 map to bins up to 4012, inside the spectrum, so noise lifts them above the
  // floor.
  for (std::size_t i = 0; i < 247; ++i) {
    EXPECT_GT(in[i], -120.0) << i;
    EXPECT_GT(out[i], -120.0) << i;
  }
  // From point 247 on the nearest bin lies past 4095, and those points read the floor.
  for (std::size_t i = 247; i < 256; ++i) {
    EXPECT_EQ(in[i], -120.0) << i;
    EXPECT_EQ(out[i], -120.0) << i;
  }
}

TEST(SpectrumFrames, TheCurveFollowsTheBandsWhileLearningAndComesFromTheCacheOnceApplied) {
  FrameSession s(48000.0, 512);
  VardelOrvantheTestAccess access(*s.h.plugin);
  const std::size_t point1k = 145;
  ASSERT_NEAR(SpectrumPointFrequencies()[point1k], 1000.0, 20.0);

  // While learning, every frame evaluates the bands as they stand.
  eqBand& band = access.band(0);
  // A 12 dB cut at 1 kHz with Q 4, so the 1016 Hz point sits on the cut's slope.
  band.SetBandFrequency(1000);
  band.SetBandQ(4.0);
  band.SetBandGain(-12.0);
  band.SetBandEnabled(true);
  const double hz = SpectrumPointFrequencies()[point1k];
  // The expected value comes from the band's own response, passed through the same dB conversion
  // the curve uses.
  const double bandLevel = CutCurveLevelDb(band.MagnitudeAt(hz));
  ASSERT_LT(bandLevel, -1.0);
  EXPECT_NEAR(Values(s.Tick(), "eq")[point1k], bandLevel, 1e-9);
  band.SetBandGain(-24.0);
  const double deeper = CutCurveLevelDb(band.MagnitudeAt(hz));
  ASSERT_LT(deeper, bandLevel - 1.0);
  EXPECT_NEAR(Values(s.Tick(), "eq")[point1k], deeper, 1e-9);
  // Switched off again so that learning starts without this band.
  band.SetBandEnabled(false);

  test::ResonantNoise source(48000.0, {1000.0, 3000.0, 7000.0}, 5);
  // Three seconds of noise resonant at 1, 3 and 7 kHz, so learning has peaks to cut.
  s.h.LearnFrom([&] { return source.Next(); }, 3.0, 512);
  ASSERT_TRUE(access.filtersSetup());
  const auto learned = s.Tick();
  EXPECT_EQ(learned.at("complete"), true);
  const auto curve = Values(learned, "eq");
  EXPECT_LT(*std::min_element(curve.begin(), curve.end()), -3.0) << "the learned cuts show";

  // Applied: a band changed behind the frame's back does not show, the cache does.
  access.band(0).SetBandGain(-40.0);
  EXPECT_EQ(Values(s.Tick(), "eq"), curve);

  // "Effect amount" marks the curve: the next frame recomputes it, the one after reuses it.
  s.h.plugin->SetParameterValueFromEditor(kParamEffectAmount, 0.1);
  const auto rescaled = Values(s.Tick(), "eq");
  EXPECT_NE(rescaled, curve);
  // The rescaled curve's deepest point is shallower than the learned one's.
  EXPECT_GT(*std::min_element(rescaled.begin(), rescaled.end()), *std::min_element(curve.begin(), curve.end()));
  access.band(0).SetBandGain(-40.0);
  // After the recompute, a band changed behind the frame's back again does not show.
  EXPECT_EQ(Values(s.Tick(), "eq"), rescaled);

  // A new learning: incomplete again, bands off, the curve flat once more.
  s.h.plugin->HandleEditorMessage(kMsgTagRestartLearning, -1, 2, "{}");
  const auto restarted = s.Tick();
  EXPECT_EQ(restarted.at("complete"), false);
  EXPECT_EQ(Values(restarted, "eq"), std::vector<double>(256, 0.0));
  // A restart also clears the input spectrum back to the floor.
  EXPECT_EQ(Values(restarted, "in"), std::vector<double>(256, -120.0));
}

TEST(SpectrumFrames, CompleteAfterAStateRestoreWithLearnedBands) {
  FrameSession s(48000.0, 512);
  VardelOrvantheTestAccess access(*s.h.plugin);
  access.band(3).SetBandFrequency(2000);
  access.band(3).SetBandEnabled(true);
  // A -10 dB learned cut on band 3 at 2 kHz, written into the state with learning marked as set up
  // and complete.
  access.learnedGain(3) = -10.0;
  access.setLearningState(true, true);
  IByteChunk state;
  s.h.plugin->WriteStateChunk(state);

  auto fresh = std::make_unique<FrameSession>(48000.0, 512);
  // A new instance starts incomplete, so the true after the read can only come from the restored
  // state.
  EXPECT_EQ(fresh->Tick().at("complete"), false);
  fresh->h.plugin->ReadStateChunk(state, 0);
  const auto frame = fresh->Tick();
  EXPECT_EQ(frame.at("complete"), true);
  const auto eq = Values(frame, "eq");
  EXPECT_LT(*std::min_element(eq.begin(), eq.end()), -4.0) << "the restored cut (-10 dB at 50 %) shows";
}

TEST(SpectrumFrames, RestartBeforeAnyProcessingResetDividesByNothing) {
  test::SettingsSandbox sandbox;
  auto plugin = NewPluginInstance(InstanceInfo{});
  VardelOrvantheTestAccess access(*plugin);
  // The sample rate is not yet known, so the countdown stays 0 instead of being computed.
  EXPECT_TRUE(plugin->HandleEditorMessage(kMsgTagRestartLearning, -1, 2, "{}"));
  EXPECT_EQ(access.learnCountdown(), 0);
  plugin->SetSampleRate(48000.0);
  plugin->SetBlockSize(512);
  plugin->ResetProcessing();
  // Ten seconds in 512-sample blocks: 480000 / 512 = 937.5, truncated to 937.
  EXPECT_EQ(access.learnCountdown(), 48000 * 10 / 512);
}

}  // namespace
}  // namespace vardel
