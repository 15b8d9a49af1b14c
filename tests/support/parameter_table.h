#pragma once
// The parameters a host must see from the wrapper: the probe plug-in mirrors the product's six, so
// both suites check the same table; only the program list's length differs.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "host/hosted_plugin.h"
#include "platform/vst3/plugin_instance.h"

namespace vardel::vst3::test {

inline void ExpectHostParameters(host::HostedPlugin& plugin, std::int32_t programSteps) {
  struct Expected {
    v3_param_id id;
    const char* title;
    const char* units;
    std::int32_t steps;
    double defaultValue;
    std::int32_t flags;
  };
  const std::int32_t automate = V3_PARAM_CAN_AUTOMATE;
  const Expected expected[] = {
      {0, "Effect amount", "%", 0, 0.5, automate},
      {1, "Delta", "", 1, 0.0, automate},
      {2, "Bypass", "", 1, 0.0, automate},
      {3, "Learn mode", "", 1, 0.0, automate | V3_PARAM_IS_LIST},
      {4, "Lower Limit", "Hz", 0, 0.0, automate},
      {5, "Upper Limit", "Hz", 0, 1.0, automate},
      {kHostBypassParamId, "Bypass", "", 1, 0.0, automate | V3_PARAM_IS_BYPASS},
      {kProgramParamId, "Program", "", programSteps, 0.0, V3_PARAM_IS_LIST | V3_PARAM_PROGRAM_CHANGE},
  };
  const auto params = plugin.Parameters();
  ASSERT_EQ(params.size(), std::size(expected));
  for (std::size_t i = 0; i < params.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(params[i].id, expected[i].id);
    EXPECT_EQ(params[i].title, expected[i].title);
    EXPECT_EQ(params[i].units, expected[i].units);
    EXPECT_EQ(params[i].stepCount, expected[i].steps);
    EXPECT_NEAR(params[i].defaultNormalised, expected[i].defaultValue, 1e-12);
    EXPECT_EQ(params[i].flags, expected[i].flags);
  }
}

}  // namespace vardel::vst3::test
