/*
 * Checks that a saved host state is read into learned bands and rendered as JSON and as a table.
 * HostState builds the bytes ReadLearnedState reads: a 4-byte length, the JSON text, then a 4-byte
 * bypass flag. The tests check which filters count as cuts, their applied gain, which is half the
 * learned cut at an effect amount of 50, and the check against the limits. They also check that
 * run facts reach the JSON even with invalid UTF-8 or a very long path, and that malformed states
 * give nothing.
 */
#include "host/band_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

namespace vardel::host {
namespace {

std::vector<uint8_t> HostState(const std::string& text) {
  const auto length = static_cast<int32_t>(text.size());
  const int32_t bypassFlag = 1;
  // Eight bytes beyond the text for the two 32-bit fields, both copied in native byte order.
  std::vector<uint8_t> bytes(text.size() + 8);
  std::memcpy(bytes.data(), &length, 4);
  std::memcpy(bytes.data() + 4, text.data(), text.size());
  std::memcpy(bytes.data() + 4 + text.size(), &bypassFlag, 4);
  return bytes;
}

// Four filters: two enabled cuts, one disabled, and one enabled with gain 0 at 25000 Hz; only the
// first two are expected back. A "Learn mode" value of 1.0 reads as "From Play to Stop", and the
// limits are 400 to 20000 Hz.
const char* kState =
    R"({"filters":[{"e":true,"f":3400.0,"g":-12.0,"q":20.0},{"e":true,"f":312.0,"g":-18.0,"q":25.0},)"
    R"({"e":false,"f":1000.0,"g":-6.0,"q":1.0},{"e":true,"f":25000.0,"g":0.0,"q":1.0}],"filtersSetup":true,)"
    R"("params":[{"name":"Effect amount","value":50.0},{"name":"Delta","value":0.0},{"name":"Bypass","value":0.0},)"
    R"({"name":"Learn mode","value":1.0},{"name":"Lower Limit","value":400.0},{"name":"Upper Limit","value":20000.0}],)"
    R"("version":"1.1.2"})";

TEST(BandReport, ListsEnabledCutsWithTheirAppliedGainAndRange) {
  const auto state = ReadLearnedState(HostState(kState));
  ASSERT_TRUE(state.has_value());
  EXPECT_TRUE(state->learningComplete);
  EXPECT_EQ(state->learnMode, "From Play to Stop");
  ASSERT_EQ(state->bands.size(), 2u);  // disabled and uncut bands are not cuts
  // The bands come back in rising frequency, although the state lists 3400 Hz first.
  EXPECT_EQ(state->bands[0].frequency, 312.0);
  EXPECT_EQ(state->bands[0].q, 25.0);
  EXPECT_EQ(state->bands[0].learnedCut, -18.0);
  // A learned cut of -18 dB at an effect amount of 50 gives -9 dB.
  EXPECT_EQ(state->bands[0].appliedGain, -9.0);
  EXPECT_FALSE(state->bands[0].inRange);  // below the lower limit of 400 Hz
  EXPECT_EQ(state->bands[1].frequency, 3400.0);
  EXPECT_EQ(state->bands[1].appliedGain, -6.0);
  EXPECT_TRUE(state->bands[1].inRange);

  const auto json = nlohmann::json::parse(LearnedStateJson(state, {{"sampleRate", 48000}}));
  EXPECT_EQ(json["sampleRate"], 48000);
  EXPECT_EQ(json["bands"][1]["frequency"], 3400.0);
  EXPECT_EQ(json["bands"][1]["appliedGain"], -6.0);
  EXPECT_EQ(json["learningComplete"], true);
  EXPECT_NE(LearnedStateTable(*state).find("(outside the limits)"), std::string::npos);
}

TEST(BandReport, WithoutAStateTheReportHoldsTheRunsFactsWhateverTheirText) {
  const std::string notUtf8 = "/tmp/take\xff\xfe.wav";
  const std::string longPath = "/" + std::string(5000, 'x') + "/Kör 音声 \"quoted\"\n.wav";
  const auto json = nlohmann::json::parse(LearnedStateJson(std::nullopt, {{"input", longPath}, {"output", notUtf8}}));
  EXPECT_EQ(json["input"], longPath);
  // Each invalid byte, 0xff and 0xfe, becomes one U+FFFD.
  EXPECT_EQ(json["output"], "/tmp/take\uFFFD\uFFFD.wav");
  EXPECT_FALSE(json.contains("bands"));
}

TEST(BandReport, StatesThatAreNotOursGiveNothing) {
  for (const std::string& text : {std::string(), std::string("not json"), std::string("[1,2]"),
                                  std::string(R"({"filters":[{"e":true,"f":"x","g":-1,"q":1}],"params":[]})")}) {
    EXPECT_FALSE(ReadLearnedState(HostState(text)).has_value()) << text;
  }
  // Two bytes are too short to hold the length field.
  EXPECT_FALSE(ReadLearnedState({1, 2}).has_value());
  // The length 0x7fffffff claims far more text than the two bytes that follow.
  EXPECT_FALSE(ReadLearnedState({0xff, 0xff, 0xff, 0x7f, '{', '}'}).has_value());
}

}  // namespace
}  // namespace vardel::host
