/*
 * Tests IParam. The Init functions fill type, range, step, default, label, shape and display
 * texts. Shapes map between plain values and normalised 0 to 1 with exact ends. Set rounds stepped
 * values half away from zero and clamps them to the range. GetDisplay and ParseDisplay convert to
 * and from text, and keep a decimal point in a decimal-comma locale.
 */
#include "platform/framework/iparam.h"

#include <gtest/gtest.h>

#include "decimal_comma_locale.h"

#include <cmath>
#include <limits>

namespace vardel {
namespace {

TEST(IParamInit, InitialisersFillTheDescription) {
  IParam boolean, enumeration, percent, frequency;
  boolean.InitBool("Bypass", false);
  enumeration.InitEnum("Learn mode", 0, {"Auto", "From Play to Stop"});
  percent.InitPercentage("Effect amount", 50.0, 0.0, 100.0);
  frequency.InitFrequency("Lower Limit", 20.0, 20.0, 1000.0, 0.1);

  struct Row {
    const IParam& param;
    IParam::EParamType type;
    double min, max, step, value;
    bool stepped;
    const char* label;
    int displayType, precision, texts;
  };
  // Bool and a two-entry enum both get 0 to 1 in steps of 1, stepped, with two texts. The
  // frequency shows one decimal and has display type 1, and only percent and frequency carry a
  // label.
  const Row rows[] = {
      {boolean, IParam::kTypeBool, 0, 1, 1, 0, true, "", 0, 0, 2},
      {enumeration, IParam::kTypeEnum, 0, 1, 1, 0, true, "", 0, 0, 2},
      {percent, IParam::kTypeDouble, 0, 100, 1, 50, false, "%", 0, 0, 0},
      {frequency, IParam::kTypeDouble, 20, 1000, 0.1, 20, false, "Hz", 1, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.param.GetName());
    EXPECT_EQ(row.param.Type(), row.type);
    EXPECT_EQ(row.param.GetMin(), row.min);
    EXPECT_EQ(row.param.GetMax(), row.max);
    EXPECT_DOUBLE_EQ(row.param.GetStep(), row.step);
    EXPECT_EQ(row.param.Value(), row.value);
    EXPECT_EQ(row.param.GetDefault(), row.value);
    EXPECT_EQ(row.param.GetStepped(), row.stepped);
    EXPECT_TRUE(row.param.GetCanAutomate());
    EXPECT_EQ(row.param.GetLabel(), row.label);
    EXPECT_EQ(row.param.GetShape().DisplayType(), row.displayType);
    EXPECT_EQ(row.param.GetDisplayPrecision(), row.precision);
    EXPECT_EQ(row.param.NDisplayTexts(), row.texts);
    EXPECT_TRUE(row.param.GetGroup().empty());
  }
  EXPECT_STREQ(enumeration.GetDisplayTextAtIdx(1), "From Play to Stop");
  // An index past the texts gives nullptr, not a text.
  EXPECT_EQ(enumeration.GetDisplayTextAtIdx(2), nullptr);
}

TEST(IParamInit, MaximumIsAtLeastMinimumPlusStep) {
  IParam param;
  // A maximum equal to the minimum is raised to minimum plus step: 5 + 0.5.
  param.InitDouble("narrow", 5.0, 5.0, 5.0, 0.5);
  EXPECT_EQ(param.GetMax(), 5.5);
}

TEST(IParamShapes, NormalisedValuesMapThroughTheShape) {
  IParam lower, upper, percent;
  lower.InitFrequency("Lower Limit", 20.0, 20.0, 1000.0, 0.1);
  upper.InitFrequency("Upper Limit", 20000.0, 1000.0, 20000.0, 0.1);
  percent.InitPercentage("Effect amount", 50.0, 0.0, 100.0);

  // Frequencies use an exponential shape, so the midpoint is the geometric mean of the ends: 20 ·
  // sqrt(1000 / 20) = 20 sqrt 50.
  EXPECT_NEAR(lower.FromNormalized(0.5), 20.0 * std::sqrt(50.0), 1e-9);   // 141.42 Hz
  EXPECT_NEAR(upper.FromNormalized(0.5), 1000.0 * std::sqrt(20.0), 1e-9); // 4472.14 Hz
  EXPECT_NEAR(lower.FromNormalized(1.0), 1000.0, 1e-9);
  // Percent is linear: 0.403125 of 0 to 100 is exactly 40.3125.
  EXPECT_EQ(percent.FromNormalized(0.403125), 40.3125);
  EXPECT_DOUBLE_EQ(percent.ToNormalized(40.3125), 0.403125);
  EXPECT_NEAR(upper.ToNormalized(1000.0 * std::sqrt(20.0)), 0.5, 1e-12);
  // The upper limit's default of 20000 is its maximum.
  EXPECT_DOUBLE_EQ(upper.GetDefaultNormalized(), 1.0);
  // Out-of-range plain values are limited before the shape, so the result stays in [0, 1].
  EXPECT_EQ(lower.ToNormalized(5000.0), 1.0);
  EXPECT_EQ(lower.ToNormalized(1.0), 0.0);
}

TEST(IParamShapes, TheEndsOfEveryRangeAreExact) {
  IParam lower, upper, percent;
  lower.InitFrequency("Lower Limit", 20.0, 20.0, 1000.0, 0.1);
  upper.InitFrequency("Upper Limit", 20000.0, 1000.0, 20000.0, 0.1);
  percent.InitPercentage("Effect amount", 50.0, 0.0, 100.0);
  for (const IParam* param : {&lower, &upper, &percent}) {
    SCOPED_TRACE(param->GetName());
    // These use exact equality, so neither end may drift through rounding in the shape.
    EXPECT_EQ(param->FromNormalized(0.0), param->GetMin());
    EXPECT_EQ(param->FromNormalized(1.0), param->GetMax());
    EXPECT_EQ(param->ToNormalized(param->GetMin()), 0.0);
    EXPECT_EQ(param->ToNormalized(param->GetMax()), 1.0);
  }
  EXPECT_EQ(upper.GetDefaultNormalized(), 1.0);
  EXPECT_EQ(lower.GetDefaultNormalized(), 0.0);
  const ShapeExp exp;
  const ShapePowCurve pow(3.0);
  const ShapeLinear linear;
  for (const IParamShape* shape : std::initializer_list<const IParamShape*>{&exp, &pow, &linear}) {
    // Each shape maps the top of the 0.1 to 0.3 range exactly to 0.3, and back to 1.
    EXPECT_EQ(shape->FromNormalized(1.0, 0.1, 0.3), 0.3);
    EXPECT_EQ(shape->ToNormalized(0.3, 0.1, 0.3), 1.0);
  }
}

TEST(IParamShapes, ExpWithNonPositiveMinimumStartsAtTinyValue) {
  ShapeExp shape;
  // With a minimum of 0, the exponential shape starts at 1e-8 because the log of 0 is undefined.
  // The top still maps to 1.
  EXPECT_NEAR(shape.FromNormalized(0.0, 0.0, 10.0), 1e-8, 1e-20);
  EXPECT_NEAR(shape.ToNormalized(10.0, 0.0, 10.0), 1.0, 1e-12);
}

TEST(IParamShapes, PowCurveRoundTripsAndReportsItsDisplayType) {
  ShapePowCurve square(2.0);
  // With power 2, 0.5 squared times 100 gives 25.
  EXPECT_DOUBLE_EQ(square.FromNormalized(0.5, 0.0, 100.0), 25.0);
  EXPECT_DOUBLE_EQ(square.ToNormalized(25.0, 0.0, 100.0), 0.5);
  // Display types by power: 3 gives 6, 1.6 to 2.5 give 4, 2/3 to 1.5 give 0, 0.4 to 0.6 give 3,
  // and 0.3 gives 5. Only the listed powers are checked.
  const std::pair<double, int> table[] = {{3.0, 6}, {2.5, 4}, {1.6, 4}, {1.5, 0}, {1.0, 0},
                                          {0.6666666666666666, 0}, {0.6, 3}, {0.4, 3}, {0.3, 5}};
  for (auto [power, type] : table) EXPECT_EQ(ShapePowCurve(power).DisplayType(), type) << power;
}

TEST(IParamValues, SteppedValuesRoundHalvesAwayFromZeroThenClamp) {
  IParam boolean, enumeration, percent, lower, stepped;
  boolean.InitBool("Delta", false);
  enumeration.InitEnum("Learn mode", 0, {"Auto", "From Play to Stop"});
  percent.InitPercentage("Effect amount", 50.0, 0.0, 100.0);
  lower.InitFrequency("Lower Limit", 20.0, 20.0, 1000.0, 0.1);
  // The stepped flag makes a double parameter round like bool and enum do.
  stepped.InitDouble("signed", 0.0, -10.0, 10.0, 1.0, "", IParam::kFlagStepped);

  struct Case {
    IParam& param;
    double in, stored;
  };
  // Bool 0.5 rounds to 1, stepped -2.5 to -3 and 2.5 to 3, which shows that halves go away from
  // zero. NaN stores the minimum and infinity the maximum.
  const Case cases[] = {
      {boolean, 0.6, 1.0},   {boolean, 0.4, 0.0},     {boolean, 0.5, 1.0},      {boolean, 7.0, 1.0},
      {enumeration, 0.6, 1.0}, {enumeration, -3.0, 0.0},
      {percent, 40.3125, 40.3125},  // not stepped: keeps its fraction although its step is 1
      {percent, 140.0, 100.0}, {percent, -1.0, 0.0},
      {lower, 10.0, 20.0},   {lower, 1e9, 1000.0},
      {stepped, -2.5, -3.0}, {stepped, 2.5, 3.0},
      {percent, std::numeric_limits<double>::quiet_NaN(), 0.0},
      {percent, std::numeric_limits<double>::infinity(), 100.0},
  };
  for (const Case& c : cases) {
    c.param.Set(c.in);
    EXPECT_EQ(c.param.Value(), c.stored) << c.param.GetName() << " <- " << c.in;
  }
  // Normalised values are rounded like plain ones for stepped parameters. A normalised 2.0 clamps
  // to the maximum.
  boolean.SetNormalized(0.6);
  EXPECT_EQ(boolean.Value(), 1.0);
  boolean.SetNormalized(0.4);
  EXPECT_EQ(boolean.Value(), 0.0);
  percent.SetNormalized(2.0);
  EXPECT_EQ(percent.Value(), 100.0);
}

TEST(IParamDisplay, HostsSeeTextsWholeNumbersOrOneDecimal) {
  IParam boolean, enumeration, percent, upper;
  boolean.InitBool("Bypass", false);
  enumeration.InitEnum("Learn mode", 0, {"Auto", "From Play to Stop"});
  percent.InitPercentage("Effect amount", 50.0, 0.0, 100.0);
  upper.InitFrequency("Upper Limit", 20000.0, 1000.0, 20000.0, 0.1);

  // Bool and enum values display their texts.
  EXPECT_EQ(boolean.GetDisplay(0.0), "off");
  EXPECT_EQ(boolean.GetDisplay(1.0), "on");
  EXPECT_EQ(enumeration.GetDisplay(1.0), "From Play to Stop");
  // Percent shows truncated whole numbers: 80.3125 shows 80, and 99.99 shows 99, not 100.
  EXPECT_EQ(percent.GetDisplay(80.3125), "80");
  EXPECT_EQ(percent.GetDisplay(99.99), "99");
  EXPECT_EQ(upper.GetDisplay(4000.0), "4000.0");
  // The frequency shows one decimal, also truncated: 4472.136 shows 4472.1.
  EXPECT_EQ(upper.GetDisplay(4472.136), "4472.1");

}

TEST(IParamDisplay, HostsInADecimalCommaLocaleStillSeeAPoint) {
  IParam upper;
  upper.InitFrequency("Upper Limit", 20000.0, 1000.0, 20000.0, 0.1);
  test::DecimalCommaLocale locale;
  // If the locale could not be switched, the checks below would prove nothing, so the test stops
  // here.
  ASSERT_TRUE(locale.Active());
  EXPECT_EQ(upper.GetDisplay(1234.5), "1234.5");
  EXPECT_EQ(upper.ParseDisplay("1234.5"), 1234.5);
}

TEST(IParamDisplay, ParsesTextsAndNumbersBack) {
  IParam enumeration, upper;
  enumeration.InitEnum("Learn mode", 0, {"Auto", "From Play to Stop"});
  upper.InitFrequency("Upper Limit", 20000.0, 1000.0, 20000.0, 0.1);
  EXPECT_EQ(enumeration.ParseDisplay("From Play to Stop"), 1.0);
  // Leading spaces, a trailing unit and a plus sign are accepted. Text with no number, and empty
  // text, give no value.
  EXPECT_EQ(upper.ParseDisplay(" 4000.5 Hz"), 4000.5);
  EXPECT_EQ(upper.ParseDisplay("+12"), 12.0);
  EXPECT_FALSE(upper.ParseDisplay("loud").has_value());
  EXPECT_FALSE(upper.ParseDisplay("").has_value());
}

}  // namespace
}  // namespace vardel
