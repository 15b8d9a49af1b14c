#include "plugin/frame_points.h"

#include <gtest/gtest.h>

namespace vardel {
namespace {

// Both methods read the same grid of points; they part only in the last digit of a few values.
TEST(FramePoints, FrameFrequenciesOfEachMethod) {
  EXPECT_EQ(FramePointTenths(0), 200);
  EXPECT_EQ(FramePointTenths(1), 205);
  EXPECT_EQ(FramePointTenths(2), 211);
  EXPECT_EQ(FramePointTenths(3), 216);
  EXPECT_EQ(FramePointTenths(127), 6239);
  EXPECT_EQ(FramePointTenths(128), 6410);
  EXPECT_EQ(FramePointTenths(255), 200000);

  const double windows = FramePointFrequency(FrameFrequencyMethod::kDivideByTen, FramePointTenths(127));
  const double mac = FramePointFrequency(FrameFrequencyMethod::kMultiplyByTenth, FramePointTenths(127));
  EXPECT_EQ(windows, 623.9);
  EXPECT_EQ(mac, 623.9000000000001);
  EXPECT_NE(windows, mac);
  EXPECT_EQ(FramePointFrequency(FrameFrequencyMethod::kMultiplyByTenth, 200000), 20000.0);

  for (FrameFrequencyMethod method : {FrameFrequencyMethod::kDivideByTen, FrameFrequencyMethod::kMultiplyByTenth}) {
    EXPECT_EQ(FramePointBin(method, FramePointTenths(0), 44100.0, 8192), 4);
    EXPECT_EQ(FramePointBin(method, FramePointTenths(255), 44100.0, 8192), 3715);
    EXPECT_EQ(FramePointBin(method, FramePointTenths(0), 48000.0, 8192), 3);
    EXPECT_EQ(FramePointBin(method, FramePointTenths(255), 48000.0, 8192), 3413);
    // At 32 kHz the nine top points fall at or beyond the last bin of the half spectrum.
    EXPECT_LT(FramePointBin(method, FramePointTenths(246), 32000.0, 8192), 4096);
    EXPECT_GE(FramePointBin(method, FramePointTenths(247), 32000.0, 8192), 4096);
  }
}

}  // namespace
}  // namespace vardel
