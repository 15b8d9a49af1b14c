/*
 * Checks DivideEditorSizeByDisplayScale. Scales above 1 divide the size and truncate toward zero,
 * while a scale of 1 or below, or NaN, leaves the size unchanged.
 */
#include "platform/framework/display_scale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vardel {
namespace {

TEST(DisplayScale, DividesOnlyAboveOneAndTruncates) {
  struct Case {
    EditorPixelSize size;
    float scale;
    EditorPixelSize expected;
  };
  const Case cases[] = {
      {{1200, 900}, 1.5f, {800, 600}},
      {{800, 600}, 1.0f, {800, 600}},
      {{800, 600}, 0.5f, {800, 600}},
      {{1000, 750}, 1.25f, {800, 600}},
      {{1001, 751}, 1.75f, {572, 429}},  // 572.0 and 429.14: toward zero
      {{800, 600}, std::nanf(""), {800, 600}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DivideEditorSizeByDisplayScale(c.size, c.scale), c.expected) << c.size.width << " / " << c.scale;
  }
}

}  // namespace
}  // namespace vardel
