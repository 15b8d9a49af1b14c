/*
 * Checks Formatted, a printf-like writer that takes an output length limit, a format and a braced
 * list of arguments. It is compared with printf for integers, unsigned longs, strings,
 * fixed-notation doubles, infinities and %%. The tests also check that output is cut at the limit,
 * that a directive without a matching argument writes nothing, and that the decimal point stays a
 * point under a locale that uses a comma.
 */
#include "platform/framework/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "decimal_comma_locale.h"

namespace vardel {
namespace {

TEST(TextFormat, WritesLikePrintfInTheCLocale) {
  struct Case {
    std::string expected;
    std::string actual;
  };
  // The last two cases show the limit counts characters written: 3 keeps "cut" from "cut here",
  // and 2 keeps "12" from 12345.
  const Case cases[] = {
      {"SPVFD(0, 0.500000)", Formatted(100, "SPVFD(%i, %f)", {0, 0.5})},
      {"SAMFD(90, 5, \"TWFu\")", Formatted(100, "SAMFD(%i, %lu, \"%s\")", {90, 5ul, "TWFu"})},
      {"-1 1.000000 0.100000", Formatted(100, "%i %f %f", {-1, 1.0, 0.1})},
      {"20000.000000", Formatted(100, "%f", {20000.0})},
      {"1e+20 as 100000000000000000000.000000", Formatted(100, "1e+20 as %f", {1e20})},
      {"inf -inf", Formatted(100, "%f %f", {std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity()})},
      {"100%", Formatted(100, "%i%%", {100})},
      {"\"name\":\"Effect amount\", ", Formatted(100, "\"name\":\"%s\", ", {"Effect amount"})},
      {"cut", Formatted(3, "cut here", {})},
      {"12", Formatted(2, "%i", {12345})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// Each value is printed by snprintf itself for comparison, covering halfway cases below the sixth
// decimal, negative zero, a value past 2^32 with a .5 fraction and a tiny value that prints as
// zeros.
TEST(TextFormat, FixedNotationRoundsExactlyAsPrintfDoes) {
  const double values[] = {0.0000005, -0.0000005, 0.0000015, 2.5e-7, 0.1234565, 1.0 / 3.0, 623.9,
                           641.0, 123456.7890125, 1e20, -0.0, 4294967296.5, 1e-300};
  for (const double v : values) {
    char printed[400];
    std::snprintf(printed, sizeof printed, "%f", v);
    EXPECT_EQ(Formatted(400, "%f", {v}), printed) << v;
  }
}

// An integer passed to %f and a double passed to %s both write nothing, and a lone % at the end is
// copied as it stands.
TEST(TextFormat, MissingOrMismatchedArgumentsWriteNothingForTheirDirective) {
  EXPECT_EQ(Formatted(100, "a%ib%fc", {}), "abc");
  EXPECT_EQ(Formatted(100, "a%fb", {1}), "ab");
  EXPECT_EQ(Formatted(100, "a%sb", {2.0}), "ab");
  EXPECT_EQ(Formatted(100, "trailing %", {}), "trailing %");
}

// The assertion first shows that printf under this locale writes a comma, so the last check proves
// Formatted does not follow the locale.
TEST(TextFormat, KeepsTheDecimalPointUnderADecimalCommaLocale) {
  test::DecimalCommaLocale locale;
  ASSERT_TRUE(locale.Active()) << "could not build the de_DE locale with localedef";
  char printed[32];
  std::snprintf(printed, sizeof printed, "%f", 0.5);
  ASSERT_STREQ(printed, "0,500000");  // what printf itself would put into the script
  EXPECT_EQ(Formatted(100, "SPVFD(%i, %f)", {0, 0.5}), "SPVFD(0, 0.500000)");
}

}  // namespace
}  // namespace vardel
