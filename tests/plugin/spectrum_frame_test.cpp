#include "plugin/spectrum_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "decimal_comma_locale.h"

namespace vardel {
namespace {

TEST(SpectrumPoints, FrequenciesAreLogSpacedAndTruncatedToOneDecimal) {
  struct Case {
    std::int32_t point;
    double hz;
  };
  const Case cases[] = {{0, 20.0}, {1, 20.5}, {2, 21.1}, {3, 21.6}, {127, 623.9}, {128, 641.0}, {255, 20000.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(SpectrumPointFrequency(c.point), c.hz) << c.point;
    EXPECT_EQ(SpectrumPointFrequencies()[static_cast<std::size_t>(c.point)], c.hz) << c.point;
  }
  for (std::size_t i = 1; i < SpectrumPointFrequencies().size(); ++i)
    EXPECT_GT(SpectrumPointFrequencies()[i], SpectrumPointFrequencies()[i - 1]) << i;
}

TEST(SpectrumPoints, BinsAreTheNearestAnalysisBins) {
  struct Case {
    std::int32_t sampleRate;
    std::int32_t point;
    std::int32_t bin;
  };
  const Case cases[] = {
      {44100, 0, 4}, {44100, 255, 3715}, {48000, 0, 3}, {48000, 255, 3413}, {96000, 255, 1707},
      {32000, 246, 4012},  // still inside the spectrum
      {32000, 247, 4122},  // about 16.1 kHz: beyond bin 4095 from here on
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpectrumPointBin(SpectrumPointFrequency(c.point), c.sampleRate), c.bin) << c.sampleRate << " " << c.point;
  EXPECT_EQ(SpectrumPointBin(5.0 * 48000 / 8192 + 0.5 * 48000 / 8192, 48000), 6) << "halves away from zero";
}

TEST(SpectrumPoints, LevelsHaveAFloorAndTheCutCurveHasNone) {
  EXPECT_EQ(SpectrumLevelDb(0.0), -120.0);
  EXPECT_EQ(SpectrumLevelDb(1e-9), -120.0);
  EXPECT_EQ(SpectrumLevelDb(std::numeric_limits<double>::quiet_NaN()), -120.0);
  EXPECT_NEAR(SpectrumLevelDb(1.0), 0.0, 1e-15);
  EXPECT_NEAR(SpectrumLevelDb(-0.5), -6.020599913279624, 1e-12);
  EXPECT_NEAR(SpectrumLevelDb(10.0), 20.0, 1e-12);
  EXPECT_EQ(CutCurveLevelDb(1.0), 0.0);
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

  EXPECT_EQ(text.rfind(R"({"complete":true,"eq":[-0.5,null,0.0,)", 0), 0u) << text.substr(0, 60);
  EXPECT_NE(text.find(R"(],"freqs":[20.0,20.5,21.1,21.6,)"), std::string::npos);
  EXPECT_NE(text.find(R"(],"in":[-120.0,-120.0,-3.25,-120.0,)"), std::string::npos);
  EXPECT_NE(text.find(R"(,623.9,641.0,)"), std::string::npos);
  EXPECT_EQ(text.find(' '), std::string::npos);
  EXPECT_TRUE(text.ends_with(",-120.0]}"));

  const auto document = nlohmann::json::parse(text);
  for (const char* key : {"eq", "freqs", "in", "out"}) EXPECT_EQ(document[key].size(), 256u) << key;
}

}  // namespace
}  // namespace vardel
