/*
 * Tests the plug-in's state chunk: a 4-byte length followed by a compact JSON document holding 50
 * filter bands, the filtersSetup flag, the parameters by name and the version text. The StateChunk
 * fixture gives each test a settings sandbox and a plug-in whose six parameters sit away from
 * their defaults, so whether a read kept or replaced them shows in Values(). Writing is compared
 * byte for byte with FreshDocument. Reading runs through a table of empty, damaged, foreign,
 * raw-double and well-formed chunks, then through learned-band documents that check gains are
 * scaled by the effect amount and that one broken band refuses the whole state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "plugin/configuration.h"
#include "plugin/parameters.h"
#include "plugin/vardel_orvanthe.h"
#include "settings_sandbox.h"
#include "vardel_orvanthe_test_access.h"

namespace vardel {
namespace {

using nlohmann::json;

// The document a new instance writes: 50 disabled bands at 1000 Hz, Q 1 and 0 dB; the six
// parameters in index order; keys sorted; the version last.
std::string FreshDocument() {
  std::string text = R"({"filters":[)";
  for (int i = 0; i < 50; ++i) text += std::string(i ? "," : "") + R"({"e":false,"f":1000.0,"g":0.0,"q":1.0})";
  return text +
         R"(],"filtersSetup":false,"params":[{"name":"Effect amount","value":50.0},{"name":"Delta","value":0.0},)"
         R"({"name":"Bypass","value":0.0},{"name":"Learn mode","value":0.0},{"name":"Lower Limit","value":20.0},)"
         R"({"name":"Upper Limit","value":20000.0}],"version":")" + std::string(kPluginVersionText) + R"("})";
}

// The length is passed apart from the text so a test can declare a length that disagrees with the
// bytes that follow.
IByteChunk Chunk(const std::string& text, std::int32_t length) {
  IByteChunk chunk;
  chunk.Put(length);
  chunk.PutBytes(text.data(), static_cast<std::int32_t>(text.size()));
  return chunk;
}
IByteChunk Chunk(const std::string& text) { return Chunk(text, static_cast<std::int32_t>(text.size())); }

// Bare doubles with no length or document, the layout the factory preset slots use.
IByteChunk Raw(std::initializer_list<double> values) {
  IByteChunk chunk;
  for (double v : values) chunk.Put(v);
  return chunk;
}

// A document with "filtersSetup" true: band i enabled at 200 + 10 i Hz, Q 4, learned cut -2 - i/10 dB,
// except bands 10 to 14, whose learned cut is 0 (no cut).
json LearnedDocument() {
  json doc = json::parse(FreshDocument());
  doc["filtersSetup"] = true;
  // For example, band 5 sits at 250 Hz with a -2.5 dB cut and band 49 at 690 Hz with -6.9 dB.
  for (int i = 0; i < 50; ++i) {
    doc["filters"][static_cast<std::size_t>(i)] = {
        {"e", true}, {"f", 200.0 + 10 * i}, {"q", 4.0}, {"g", (i >= 10 && i < 15) ? 0.0 : -2.0 - i / 10.0}};
  }
  return doc;
}

class StateChunk : public ::testing::Test {
protected:
  void SetUp() override {
    plugin = NewPluginInstance(InstanceInfo{});
    // Away from every default, so that "keeps its value" can be seen.
    const double start[] = {33.0, 1.0, 1.0, 0.0, 100.0, 9000.0};
    for (std::int32_t i = 0; i < kParamCount; ++i) plugin->GetParam(i)->Set(start[i]);
    // Runs the parameter reset so the plug-in's own flags match these values before any test reads
    // them.
    plugin->OnParamReset(kChangeFromRecall);
  }
  std::vector<double> Values() const {
    std::vector<double> values;
    for (std::int32_t i = 0; i < kParamCount; ++i) values.push_back(plugin->GetParam(i)->Value());
    return values;
  }
  test::SettingsSandbox sandbox;
  std::unique_ptr<VardelOrvanthe> plugin;
};

TEST_F(StateChunk, FreshInstanceWritesTheDocumentByteForByte) {
  auto fresh = NewPluginInstance(InstanceInfo{});
  IByteChunk chunk;
  ASSERT_TRUE(fresh->WriteStateChunk(chunk));
  const std::string expected = FreshDocument();
  ASSERT_EQ(chunk.Size(), static_cast<std::int32_t>(4 + expected.size()));
  std::int32_t length = 0;
  chunk.Get(&length, 0);
  EXPECT_EQ(length, static_cast<std::int32_t>(expected.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.GetData()) + 4, expected.size()), expected);
  // Slot 0 holds the same bytes that the constructed instance writes.
  EXPECT_EQ(fresh->GetPresetSlot(0).chunk, chunk);

  // Appends at the chunk's end and nothing else.
  IByteChunk prefixed;
  // A 4-byte prefix, so the write has to append after existing data.
  prefixed.Put(std::int32_t{42});
  fresh->WriteStateChunk(prefixed);
  EXPECT_EQ(prefixed.Size(), 4 + chunk.Size());
}

TEST_F(StateChunk, ReadsItsOwnStateBack) {
  VardelOrvantheTestAccess state(*plugin);
  plugin->GetParam(kParamLearnMode)->Set(kLearnModeFromPlayToStop);
  state.setLearningState(true, true);
  state.band(3).SetBandEnabled(true);
  state.band(3).SetBandFrequency(538);
  state.band(3).SetBandQ(25.0);
  state.learnedGain(3) = -12.5;
  IByteChunk chunk;
  plugin->WriteStateChunk(chunk);

  auto other = NewPluginInstance(InstanceInfo{});
  // The read returns the position just past the chunk, which from start 0 is the whole size.
  EXPECT_EQ(other->ReadStateChunk(chunk, 0), chunk.Size());
  VardelOrvantheTestAccess restored(*other);
  for (std::int32_t i = 0; i < kParamCount; ++i)
    EXPECT_EQ(other->GetParam(i)->Value(), Values()[static_cast<std::size_t>(i)]) << i;
  EXPECT_TRUE(restored.filtersSetup());
  EXPECT_TRUE(restored.learningComplete());
  EXPECT_TRUE(restored.band(3).IsBandEnabled());
  EXPECT_EQ(restored.band(3).GetBandFrequency(), 538);
  EXPECT_EQ(restored.band(3).GetBandQ(), 25.0);
  EXPECT_EQ(restored.learnedGain(3), -12.5);
  // The restored band plays the learned cut scaled by Effect amount 33 %.
  EXPECT_DOUBLE_EQ(restored.band(3).GetBandGain(), -12.5 * 0.33);  // through the parameter reset
  EXPECT_TRUE(restored.deltaOn() && restored.bypassOn());
  EXPECT_EQ(restored.learnMode(), kLearnModeFromPlayToStop);
}

struct ReadCase {
  const char* what;
  IByteChunk chunk;
  // Offset the read starts at; result is the position it returns, or -1; values are the six
  // parameters afterwards.
  std::int32_t start;
  std::int32_t result;
  std::vector<double> values;
};

TEST_F(StateChunk, ReadFollowsTheFailureTable) {
  const std::vector<double> kept = {33.0, 1.0, 1.0, 0.0, 100.0, 9000.0};
  auto withParams = [](const std::string& params) {
    return R"({"filtersSetup":false,"params":[)" + params + "]}";
  };
  // Lower Limit 10 is raised to 20, Learn mode 0.6 steps to 1, Volume is unknown and skipped, and
  // the second Effect amount wins, so the row expects 71.5, 1, 1, 1, 20, 9000.
  const std::string lowAndStepped = withParams(
      R"({"name":"Lower Limit","value":10},{"name":"Learn mode","value":0.6},{"name":"Volume","value":3},)"
      R"({"name":"Effect amount","value":70}, {"name":"Effect amount","value":71.5})");
  std::string withNul = withParams(R"({"name":"Delta","value":0})");
  // The declared length covers the NUL and the five bytes after it, and only the text before the
  // NUL is parsed.
  const std::int32_t nulLength = static_cast<std::int32_t>(withNul.size()) + 5;
  withNul += std::string("\0trash", 6);

  // An 8-byte double and 2 more bytes put the state chunk at offset 10.
  IByteChunk atTen = Raw({1.0});
  atTen.PutBytes("\x01\x02", 2);  // 10 bytes before the state chunk
  const IByteChunk doc = Chunk(withParams(R"({"name":"Bypass","value":0})"));
  atTen.PutBytes(doc.GetData(), doc.Size());

  const IByteChunk drumsKick = Raw({80.3125, 0, 0, 0, 40, 4000});
  const std::string notJson = R"({"params":[{"name":)";
  const std::string fresh = FreshDocument();
  std::string laterVersion = fresh;
  // "filtersSetup": false is exactly 20 characters; the replacement makes the flag a number.
  laterVersion.replace(laterVersion.find("\"filtersSetup\":false"), 20, R"("filtersSetup":2)");
  const std::string foreign = R"({"gain":0.5,"mix":1.0})";
  const std::string paramsNotArray = R"({"filtersSetup":false,"params":{"Delta":0}})";
  const std::string otherVersion = R"({"filtersSetup":false,"params":[{"name":"Delta","value":0}],"version":"1.1.1"})";
  IByteChunk threeBytes;
  threeBytes.PutBytes("abc", 3);
  // Where a read comes up short of a double, Effect amount becomes 0.0 and the rest keep their
  // values; refused documents keep all six.
  const ReadCase cases[] = {
      {"factory slot: L is the low half of 80.3125, which is 0", drumsKick, 0, 4, {80.3125, 0, 0, 0, 40, 4000}},
      {"empty chunk", IByteChunk{}, 0, -1, {0.0, 1, 1, 0, 100, 9000}},
      {"three bytes", threeBytes, 0, -1, {0.0, 1, 1, 0, 100, 9000}},
      {"negative start sets nothing", drumsKick, -8, -1, kept},
      {"start two bytes before the end", drumsKick, 46, -1, {0.0, 1, 1, 0, 100, 9000}},
      {"L of 0 and nothing after", Chunk("", 0), 0, 4, {0.0, 1, 1, 0, 100, 9000}},
      // No document stands behind a negative length: the eight bytes are read as the first double
      // (0x78787878FFFFFFFD, about 2^904, limited to 100) and the second one runs short (0.0).
      {"negative L", Chunk("xxxx", -3), 0, 1, {100, 0, 1, 0, 100, 9000}},
      // Damaged, foreign and later documents are refused whole.
      {"L beyond the bytes that follow", Chunk("{}", 100), 0, -1, kept},
      {"not JSON", Chunk(notJson), 0, -1, kept},
      {"document cut short", Chunk(fresh.substr(0, 300), static_cast<std::int32_t>(fresh.size())), 0, -1, kept},
      {"document overwritten", Chunk(std::string(fresh).replace(40, 12, 12, '\xA5')), 0, -1, kept},
      {"a later version's \"filtersSetup\"", Chunk(laterVersion), 0, -1, kept},
      {"another plug-in's JSON", Chunk(foreign), 0, -1, kept},
      {"\"params\" not an array", Chunk(paramsNotArray), 0, -1, kept},
      {"stepping, limiting, unknown and repeated names", Chunk(lowAndStepped), 0,
       4 + static_cast<std::int32_t>(lowAndStepped.size()), {71.5, 1, 1, 1, 20, 9000}},
      {"text cut at its first NUL byte", Chunk(withNul, nulLength), 0, 4 + nulLength, {33, 0, 1, 0, 100, 9000}},
      {"chunk after other data", atTen, 10, 10 + doc.Size(), {33, 1, 0, 0, 100, 9000}},
      {"another deliverable's version",
       Chunk(otherVersion), 0, 4 + static_cast<std::int32_t>(otherVersion.size()), {33, 0, 1, 0, 100, 9000}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new plug-in for each row, back at the starting values.
    SetUp();
    EXPECT_EQ(plugin->ReadStateChunk(c.chunk, c.start), c.result);
    const std::vector<double> values = Values();
    EXPECT_EQ(values, c.values);
    // The parameter reset always runs: the plug-in's own flags follow the parameters.
    VardelOrvantheTestAccess state(*plugin);
    EXPECT_EQ(state.deltaOn(), values[kParamDelta] >= 0.5);
    EXPECT_EQ(state.bypassOn(), values[kParamBypass] >= 0.5);
    EXPECT_EQ(state.learnMode(), static_cast<std::int32_t>(values[kParamLearnMode]));
  }
}

TEST_F(StateChunk, LearnedBandsComeBackWithGainsScaledByTheAmount) {
  VardelOrvantheTestAccess state(*plugin);
  state.band(12).SetBandGain(-4.0);  // a band without a learned cut keeps whatever gain it had
  json doc = LearnedDocument();
  // Only Effect amount 50 is given, so each learned cut plays at half depth.
  doc["params"] = json::array({{{"name", "Effect amount"}, {"value", 50}}});
  ASSERT_GT(plugin->ReadStateChunk(Chunk(doc.dump()), 0), 0);

  EXPECT_TRUE(state.filtersSetup());
  EXPECT_TRUE(state.learningComplete());
  for (std::size_t i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    const eqBand& band = state.band(i);
    EXPECT_TRUE(band.IsBandEnabled());
    EXPECT_EQ(band.GetBandFrequency(), static_cast<std::int32_t>(200 + 10 * i));
    EXPECT_EQ(band.GetBandQ(), 4.0);
    EXPECT_EQ(band.GetFilterType(), kPeak);
    if (i >= 10 && i < 15) {
      EXPECT_EQ(state.learnedGain(i), 0.0);
      EXPECT_EQ(band.GetBandGain(), i == 12 ? -4.0 : 0.0);
    } else {
      // For example, band 20 plays (-2 - 2) × 0.5 = -2 dB.
      EXPECT_DOUBLE_EQ(band.GetBandGain(), (-2.0 - static_cast<double>(i) / 10.0) * 0.5);
    }
  }
}

TEST_F(StateChunk, FiltersSetupFalseKeepsTheBandsAndRestartsLearningState) {
  VardelOrvantheTestAccess state(*plugin);
  ASSERT_GT(plugin->ReadStateChunk(Chunk(LearnedDocument().dump()), 0), 0);
  json doc = LearnedDocument();
  doc["filtersSetup"] = false;
  // These bands differ from the learned ones, to show whether they are applied.
  for (auto& entry : doc["filters"]) entry = {{"e", false}, {"f", 5000.0}, {"q", 9.0}, {"g", -1.0}};
  ASSERT_GT(plugin->ReadStateChunk(Chunk(doc.dump()), 0), 0);
  EXPECT_FALSE(state.filtersSetup());
  EXPECT_FALSE(state.learningComplete());
  // Band 0 keeps its 200 Hz from the first read and its -2 dB learned cut, so the second
  // document's bands were not applied.
  EXPECT_TRUE(state.band(0).IsBandEnabled());
  EXPECT_EQ(state.band(0).GetBandFrequency(), 200);
  EXPECT_EQ(state.learnedGain(0), -2.0);
}

TEST_F(StateChunk, ABrokenBandEntryRefusesTheWholeState) {
  VardelOrvantheTestAccess state(*plugin);
  json doc = LearnedDocument();
  doc["params"] = json::array({{{"name", "Delta"}, {"value", 0}}, {{"name", "Bypass"}, {"value", 0}}});
  // Band 20 has no Q.
  doc["filters"][20].erase("q");
  const std::vector<double> before = Values();
  EXPECT_EQ(plugin->ReadStateChunk(Chunk(doc.dump()), 0), -1);
  // The document's Delta 0 and Bypass 0 were not applied either.
  EXPECT_EQ(Values(), before);
  EXPECT_FALSE(state.filtersSetup());
  EXPECT_FALSE(state.learningComplete());
  // Bands before the broken one, and the broken one itself, are all untouched, so nothing was half
  // applied.
  for (std::size_t b : {0u, 19u, 20u}) {
    EXPECT_FALSE(state.band(b).IsBandEnabled());
    EXPECT_EQ(state.band(b).GetBandFrequency(), 1000);
  }
}

TEST_F(StateChunk, FactoryPresetsRestoreThroughTheFallback) {
  VardelOrvantheTestAccess state(*plugin);
  ASSERT_TRUE(plugin->RestorePreset(std::string_view("Drums Kick")));
  EXPECT_EQ(plugin->GetCurrentPresetIdx(), 4);
  // The slot's raw value is kept exactly and shown rounded.
  EXPECT_EQ(plugin->GetParam(kParamEffectAmount)->Value(), 80.3125);
  EXPECT_EQ(plugin->GetParam(kParamEffectAmount)->GetDisplay(), "80");
  EXPECT_EQ(plugin->GetParam(kParamLearnMode)->GetDisplay(), "Auto");
  EXPECT_EQ(plugin->GetParam(kParamLowerLimit)->GetDisplay(), "40.0");
  EXPECT_EQ(plugin->GetParam(kParamUpperLimit)->GetDisplay(), "4000.0");
  EXPECT_EQ(state.learnMode(), kLearnModeAuto);
  // The preset's doubles turn off Delta and Bypass, which the fixture had on.
  EXPECT_FALSE(state.deltaOn() || state.bypassOn());

  // Slot 0 restores the state of construction time.
  ASSERT_TRUE(plugin->RestorePreset(0));
  EXPECT_EQ(plugin->GetParam(kParamEffectAmount)->Value(), 50.0);
  EXPECT_EQ(plugin->GetParam(kParamUpperLimit)->Value(), 20000.0);
}

TEST_F(StateChunk, DamagedBandValuesNeverMakeTheAudioNaN) {
  VardelOrvantheTestAccess state(*plugin);
  json doc = LearnedDocument();
  // Q 0 and a gain of -1e300, played at the full Effect amount of 100.
  doc["filters"][0]["q"] = 0;
  doc["filters"][1]["g"] = -1e300;
  doc["params"] = json::array({{{"name", "Effect amount"}, {"value", 100}}});
  ASSERT_GT(plugin->ReadStateChunk(Chunk(doc.dump()), 0), 0);
  for (std::size_t b : {0u, 1u}) {
    std::vector<double> left(2048), right(2048);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = right[i] = std::sin(0.05 * static_cast<double>(i));
    double* channels[2] = {left.data(), right.data()};
    // 2048 samples of a sine pass through each damaged band.
    state.band(b).FilterBlock(channels, 2048);
    for (double v : left) ASSERT_TRUE(std::isfinite(v)) << "band " << b;
    EXPECT_TRUE(std::isfinite(state.band(b).MagnitudeAt(200.0)));
  }
}

TEST_F(StateChunk, ALengthBeyond32BitsSaturates) {
  // The whole chunk is 6 bytes, so offset 8 has no length to read.
  IByteChunk chunk = Chunk("{}", 0x7FFFFFFF);
  EXPECT_EQ(plugin->ReadStateChunk(chunk, 8), -1);  // fewer than 4 bytes at 8
  IByteChunk far;
  far.Resize(16);
  const std::int32_t huge = 0x7FFFFFF0;
  std::memcpy(far.GetData() + 12, &huge, 4);
  // 12 + 4 + 0x7FFFFFF0 is 0x80000000, one past the largest int32, so the returned position stops
  // at 0x7FFFFFFF.
  EXPECT_EQ(plugin->ReadStateChunk(far, 12), 0x7FFFFFFF);
}

}  // namespace
}  // namespace vardel
