/*
 * Checks the state text writer and reader against fixed expected output, against the JSON
 * library's own serialization, and against a table of damaged inputs. WriteStateDocument is
 * expected to emit compact JSON with keys in sorted order and every number in double form.
 * ReadStateDocument turns text into a StateReadPlan: parameter updates in document order, the
 * filtersSetup flag, the bands read, and whether the whole document was accepted. The read tests
 * also check how band fields are converted and clamped, so that they stay within the ranges these
 * tests expect.
 */
#include "plugin/state_document.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vardel {
namespace {

// A name's position here is the index the reader reports for it: "Effect amount" is 0, "Delta" 1,
// "Learn mode" 3 and "Lower Limit" 4.
constexpr std::array<std::string_view, 6> kNames = {"Effect amount", "Delta",       "Bypass",
                                                    "Learn mode",    "Lower Limit", "Upper Limit"};

// Builds 50 identical default band objects joined by commas, with no comma before the first, keys
// in sorted order.
std::string FreshBandEntries() {
  std::string entries;
  for (int i = 0; i < 50; ++i) entries += std::string(i ? "," : "") + R"({"e":false,"f":1000.0,"g":0.0,"q":1.0})";
  return entries;
}

// The frequency is an integer in StateFilterEntry, yet it is written as 1000.0, and the top-level
// keys appear alphabetically.
TEST(StateDocumentWrite, FreshStateReadsExactlyAsDocumented) {
  const std::vector<StateParamEntry> params = {{"Effect amount", 50.0}, {"Delta", 0.0},       {"Bypass", 0.0},
                                               {"Learn mode", 0.0},     {"Lower Limit", 20.0}, {"Upper Limit", 20000.0}};
  const std::vector<StateFilterEntry> filters(50, StateFilterEntry{false, 1000, 0.0, 1.0});
  const std::string expected =
      R"({"filters":[)" + FreshBandEntries() +
      R"(],"filtersSetup":false,"params":[{"name":"Effect amount","value":50.0},{"name":"Delta","value":0.0},)"
      R"({"name":"Bypass","value":0.0},{"name":"Learn mode","value":0.0},{"name":"Lower Limit","value":20.0},)"
      R"({"name":"Upper Limit","value":20000.0}],"version":"1.1.2"})";
  EXPECT_EQ(WriteStateDocument(params, filters, false, "1.1.2"), expected);
}

// NaN and negative infinity both become null, exponents keep their sign and two digits (1e-05,
// 2.5e+20), and the whole frequency 538 is written as 538.0.
TEST(StateDocumentWrite, NumbersUseTheShortestRoundTripForm) {
  const std::vector<StateParamEntry> params = {{"a", 40.3125}, {"b", 0.1}, {"c", 1e-5}, {"d", 2.5e20},
                                               {"e", std::numeric_limits<double>::quiet_NaN()},
                                               {"f", -std::numeric_limits<double>::infinity()}, {"g", -999.0}};
  const std::vector<StateFilterEntry> filters = {{true, 538, -12.345678901234567, 25.0}};
  const std::string text = WriteStateDocument(params, filters, true, "1.1.1");
  EXPECT_EQ(text,
            R"({"filters":[{"e":true,"f":538.0,"g":-12.345678901234567,"q":25.0}],"filtersSetup":true,)"
            R"("params":[{"name":"a","value":40.3125},{"name":"b","value":0.1},{"name":"c","value":1e-05},)"
            R"({"name":"d","value":2.5e+20},{"name":"e","value":null},{"name":"f","value":null},)"
            R"({"name":"g","value":-999.0}],"version":"1.1.1"})");
}

TEST(StateDocumentWrite, MatchesTheJsonLibrarysCompactSortedDump) {
  // The seed is printed so that a failing round can be replayed with the same values.
  const unsigned seed = 20261212;
  std::printf("seed %u\n", seed);
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> magnitude(-30.0, 30.0);
  std::uniform_int_distribution<std::int32_t> whole(-100000, 100000);
  // The list holds a quote and a backslash to be escaped, an embedded NUL kept by the explicit
  // length 12, valid multibyte UTF-8, a byte that is not valid UTF-8, and an empty name.
  const std::vector<std::string> names = {"Effect amount", "quote \" and \\ back", std::string("tab\t nul\0 x", 12),
                                          "caf\xc3\xa9", "bad \xff byte", ""};
  for (int round = 0; round < 200; ++round) {
    std::vector<StateParamEntry> params;
    std::vector<StateFilterEntry> filters;
    nlohmann::json doc;
    doc["params"] = nlohmann::json::array();
    doc["filters"] = nlohmann::json::array();
    for (const std::string& name : names) {
      // Magnitudes span 10^-30 to 10^30 with a random sign, which exercises both plain and
      // exponent number forms.
      const double value = std::pow(10.0, magnitude(random)) * (random() % 2 ? 1 : -1);
      params.push_back({name, value});
      doc["params"].push_back({{"name", name}, {"value", value}});
    }
    for (int b = 0; b < 5; ++b) {
      // The frequency is drawn as an integer, so the expected document converts it to double,
      // matching the writer's 538.0 form; q is a power of two and therefore always positive.
      const StateFilterEntry entry{random() % 2 == 0, whole(random), magnitude(random), std::pow(2.0, magnitude(random))};
      filters.push_back(entry);
      doc["filters"].push_back({{"e", entry.enabled}, {"f", double(entry.frequency)}, {"g", entry.learnedGain}, {"q", entry.q}});
    }
    const bool setUp = round % 2 == 0;
    doc["filtersSetup"] = setUp;
    doc["version"] = "1.1.2";
    // The library's object keys are kept sorted, so a compact dump with no ASCII escaping and
    // replacement of invalid UTF-8 gives the exact text the writer must match.
    ASSERT_EQ(WriteStateDocument(params, filters, setUp, "1.1.2"),
              doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        << "round " << round;
  }
}

// A document with "filtersSetup" true and 50 learned bands, band i at 100 + i Hz.
nlohmann::json LearnedDocument() {
  nlohmann::json doc;
  doc["params"] = nlohmann::json::array({{{"name", "Effect amount"}, {"value", 80.0}}});
  // push_back on the still-null "filters" member turns it into an array first.
  for (int i = 0; i < 50; ++i) doc["filters"].push_back({{"e", true}, {"f", 100.0 + i}, {"g", -3.0}, {"q", 4.0}});
  doc["filtersSetup"] = true;
  doc["version"] = "1.1.1";  // written by the other deliverable: read all the same
  return doc;
}

// One row of the read table: the input text and the plan fields the reader must produce for it.
struct ReadCase {
  const char* what;
  std::string text;
  // Index and value pairs in the order they are read, duplicates included.
  std::vector<std::pair<std::int32_t, double>> params;
  // Empty when reading stopped before the flag was accepted, or when the flag is absent.
  std::optional<bool> filtersSetup;
  // Number of bands kept; when a band is rejected, this is the index of that band.
  std::size_t filters;
  bool complete;
};

TEST(StateDocumentRead, FollowsTheFailureTable) {
  // Applies one change to a fresh learned document and returns its text, so each row differs from
  // a valid document in exactly one place.
  auto learned = [](auto change) {
    nlohmann::json doc = LearnedDocument();
    change(doc);
    return doc.dump();
  };
  // Reading stops at the first invalid part but keeps what came before it. A bad "Bypass" value
  // after a good "Delta" still reports Delta, while unknown names are skipped even when their
  // value is not a number. Reading band 7 without q keeps bands 0 to 6, and a 51st band is dropped
  // without failing.
  const ReadCase cases[] = {
      {"empty text", "", {}, std::nullopt, 0, false},
      {"not JSON", "{\"params\":", {}, std::nullopt, 0, false},
      {"text after the value", R"({"filtersSetup":false} {})", {}, std::nullopt, 0, false},
      {"white space after the value", "{\"filtersSetup\":false} \n\t", {}, false, 0, true},
      {"comment", R"({"filtersSetup":false} /* c */)", {}, std::nullopt, 0, false},
      {"not an object", R"([{"filtersSetup":false}])", {}, std::nullopt, 0, false},
      {"params absent", R"({"filtersSetup":false})", {}, false, 0, true},
      {"params null", R"({"params":null,"filtersSetup":false})", {}, false, 0, true},
      {"params empty object", R"({"params":{},"filtersSetup":false})", {}, false, 0, true},
      {"params a string", R"({"params":"x","filtersSetup":false})", {}, std::nullopt, 0, false},
      {"params an object with members", R"({"params":{"a":1},"filtersSetup":false})", {}, std::nullopt, 0, false},
      {"unknown and missing names",
       R"({"params":[{"name":"Volume","value":"loud"},{"name":"Lower Limit","value":10}],"filtersSetup":false})",
       {{4, 10.0}}, false, 0, true},
      {"the later of two entries wins",
       R"({"params":[{"name":"Learn mode","value":0.6},{"name":"Learn mode","value":0}],"filtersSetup":false})",
       {{3, 0.6}, {3, 0.0}}, false, 0, true},
      {"entry without a string name after a good one",
       R"({"params":[{"name":"Delta","value":1},{"name":7,"value":1}],"filtersSetup":false})",
       {{1, 1.0}}, std::nullopt, 0, false},
      {"entry that is not an object", R"({"params":[1],"filtersSetup":false})", {}, std::nullopt, 0, false},
      {"matching entry whose value is not a number",
       R"({"params":[{"name":"Delta","value":1},{"name":"Bypass","value":true}],"filtersSetup":false})",
       {{1, 1.0}}, std::nullopt, 0, false},
      {"name compared byte for byte", R"({"params":[{"name":"delta","value":1}],"filtersSetup":false})", {}, false,
       0, true},
      {"filtersSetup absent", R"({"params":[{"name":"Delta","value":1}]})", {{1, 1.0}}, std::nullopt, 0, false},
      {"filtersSetup not a boolean", R"({"filtersSetup":1})", {}, std::nullopt, 0, false},
      {"filtersSetup false ignores broken filters", R"({"filtersSetup":false,"filters":7})", {}, false, 0, true},
      {"learned bands", learned([](auto&) {}), {{0, 80.0}}, true, 50, true},
      {"49 filters", learned([](auto& d) { d["filters"].erase(49); }), {{0, 80.0}}, true, 49, false},
      {"more than 50 filters", learned([](auto& d) { d["filters"].push_back(d["filters"][0]); }), {{0, 80.0}}, true,
       50, true},
      {"filters not an array", learned([](auto& d) { d["filters"] = "x"; }), {{0, 80.0}}, true, 0, false},
      {"band 7 misses q", learned([](auto& d) { d["filters"][7].erase("q"); }), {{0, 80.0}}, true, 7, false},
      {"band 3 e is a number", learned([](auto& d) { d["filters"][3]["e"] = 1; }), {{0, 80.0}}, true, 3, false},
      {"band 0 g is a string", learned([](auto& d) { d["filters"][0]["g"] = "-3"; }), {{0, 80.0}}, true, 0, false},
      {"band 9 f is a string", learned([](auto& d) { d["filters"][9]["f"] = "100"; }), {{0, 80.0}}, true, 9, false},
      {"version absent", learned([](auto& d) { d.erase("version"); }), {{0, 80.0}}, true, 50, true},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // 50 is the band count the reader requires when filtersSetup is true; fewer bands leave the
    // plan incomplete.
    const StateReadPlan plan = ReadStateDocument(c.text, kNames, 50);
    EXPECT_EQ(plan.paramValues, c.params);
    EXPECT_EQ(plan.filtersSetup, c.filtersSetup);
    EXPECT_EQ(plan.filters.size(), c.filters);
    EXPECT_EQ(plan.complete, c.complete);
  }
}

// A band frequency is truncated toward zero (1000.9 gives 1000), a boolean reads as 1 or 0, and
// 1e12 saturates at the int32 maximum. A negative q such as -999 is kept as it is.
TEST(StateDocumentRead, BandFrequencyIsAWholeNumber) {
  nlohmann::json doc = LearnedDocument();
  doc["filters"][0]["f"] = 1000.9;
  doc["filters"][1]["f"] = true;
  doc["filters"][2]["f"] = false;
  doc["filters"][3]["f"] = 538;
  doc["filters"][4]["f"] = 1e12;  // damaged: saturates instead of overflowing
  doc["filters"][5]["e"] = false;
  doc["filters"][5]["q"] = -999;
  const StateReadPlan plan = ReadStateDocument(doc.dump(), kNames, 50);
  ASSERT_TRUE(plan.complete);
  EXPECT_EQ(plan.filters[0].frequency, 1000);
  EXPECT_EQ(plan.filters[1].frequency, 1);
  EXPECT_EQ(plan.filters[2].frequency, 0);
  EXPECT_EQ(plan.filters[3].frequency, 538);
  EXPECT_EQ(plan.filters[4].frequency, std::numeric_limits<std::int32_t>::max());
  EXPECT_FALSE(plan.filters[5].enabled);
  EXPECT_EQ(plan.filters[5].q, -999.0);
  // Band 6 was not touched, so it keeps the learned document's gain of -3.
  EXPECT_EQ(plan.filters[6].learnedGain, -3.0);
}

// A q of zero becomes 1e-4, and -1e-300 becomes -1e-4, keeping its sign while its size is raised
// to 1e-4. A gain of -1e300 is raised to -240, while in-range values such as q 4095 and gain -18
// pass unchanged.
TEST(StateDocumentRead, ValuesThatWouldTurnABandIntoNaNArePulledBack) {
  nlohmann::json doc = LearnedDocument();
  doc["filters"][0]["q"] = 0;
  doc["filters"][1]["q"] = -1e-300;
  doc["filters"][2]["q"] = 4095;
  doc["filters"][3]["g"] = -1e300;
  doc["filters"][4]["g"] = -18;
  const StateReadPlan plan = ReadStateDocument(doc.dump(), kNames, 50);
  ASSERT_TRUE(plan.complete);
  EXPECT_EQ(plan.filters[0].q, 1e-4);
  EXPECT_EQ(plan.filters[1].q, -1e-4);
  EXPECT_EQ(plan.filters[2].q, 4095.0);
  EXPECT_EQ(plan.filters[3].learnedGain, -240.0);
  EXPECT_EQ(plan.filters[4].learnedGain, -18.0);
  // The changes to bands 0 to 4 leave the untouched band 6 enabled.
  EXPECT_TRUE(plan.filters[6].enabled);
}

}  // namespace
}  // namespace vardel
