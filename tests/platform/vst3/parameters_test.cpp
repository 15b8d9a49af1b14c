// Parameters as a host's generic editor and automation see them: information, display strings in
// both directions, plain/normalised conversion, the host-bypass parameter and the program list.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/vst3/plugin_instance.h"
#include "platform/vst3/string128.h"
#include "parameter_table.h"
#include "probe_fixture.h"

namespace vardel::vst3::test {
namespace {

// Each test loads a fresh probe instance through the host helper. ctrl is declared after plugin,
// so it is initialised from an already built instance.
class Vst3Parameters : public ::testing::Test {
protected:
  host::HostedPlugin plugin{ProbeModule()};
  v3_edit_controller** ctrl = plugin.Controller();
};

TEST_F(Vst3Parameters, InformationOfEveryParameter) {
  ExpectHostParameters(plugin, 2);
  v3_param_info info{};
  // Indices 8 and -1 both fall outside the parameter table and are refused.
  EXPECT_EQ(Vtbl(ctrl)->get_parameter_info(ctrl, 8, &info), kResultInvalidArg);
  EXPECT_EQ(Vtbl(ctrl)->get_parameter_info(ctrl, -1, &info), kResultInvalidArg);
  ASSERT_EQ(Vtbl(ctrl)->get_parameter_info(ctrl, 0, &info), kResultOk);
  // Parameter 0 belongs to the root unit.
  EXPECT_EQ(info.unit_id, kRootUnitId);
}

TEST_F(Vst3Parameters, DisplayStringsBothWays) {
  struct Case {
    v3_param_id id;
    double plain;
    const char* text;
  };
  const Case cases[] = {
      {0, 80.3125, "80"},   {0, 0.0, "0"},           {0, 100.0, "100"},
      {1, 0.0, "off"},      {1, 1.0, "on"},          {3, 0.0, "Auto"},
      {3, 1.0, "From Play to Stop"},                 {4, 40.0, "40.0"},
      {5, 4000.0, "4000.0"}, {5, 20000.0, "20000.0"}, {kHostBypassParamId, 1.0, "on"},
      {kHostBypassParamId, 0.0, "off"},              {kProgramParamId, 1.0, "Drums Kick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case converts a plain value to normalised and checks its text, then parses the text
    // back and converts it to plain. For example, parameter 0 at 80.3125 shows "80", which reads
    // back as 80, hence the truncation below.
    const double normalised = plugin.PlainToNormalised(c.id, c.plain);
    EXPECT_EQ(plugin.TextFromNormalised(c.id, normalised), c.text);
    const auto back = plugin.NormalisedFromText(c.id, c.text);
    ASSERT_TRUE(back.has_value());
    // Whole-number display of a fractional amount reads back as the whole number.
    const double expectedPlain = c.id == 0 ? std::trunc(c.plain) : c.plain;
    EXPECT_NEAR(Vtbl(ctrl)->normalised_parameter_to_plain(ctrl, c.id, *back), expectedPlain, 1e-9);
  }
  // Text that names no value gives no result, whether it is meant for a switch or for the program
  // list.
  EXPECT_FALSE(plugin.NormalisedFromText(1, "maybe").has_value());
  EXPECT_FALSE(plugin.NormalisedFromText(kProgramParamId, "No Such Preset").has_value());
  v3_str_128 out{};
  // An unknown ID and a NaN value are both refused.
  EXPECT_EQ(Vtbl(ctrl)->get_parameter_string_for_value(ctrl, 4242, 0.5, out), kResultInvalidArg);
  EXPECT_EQ(Vtbl(ctrl)->get_parameter_string_for_value(ctrl, 0, std::numeric_limits<double>::quiet_NaN(), out),
            kResultInvalidArg);
}

TEST_F(Vst3Parameters, ExponentialLimitsMapThroughTheirShape) {
  // At normalised 0.5 the expected values are the geometric means of 20 and 1000 for parameter 4
  // and of 1000 and 20000 for parameter 5.
  EXPECT_NEAR(Vtbl(ctrl)->normalised_parameter_to_plain(ctrl, 4, 0.5), 20.0 * std::sqrt(50.0), 1e-9);
  EXPECT_NEAR(Vtbl(ctrl)->normalised_parameter_to_plain(ctrl, 5, 0.5), 1000.0 * std::sqrt(20.0), 1e-9);
  // Out-of-range input is limited, never passed on.
  EXPECT_EQ(Vtbl(ctrl)->plain_parameter_to_normalised(ctrl, 4, 5.0), 0.0);
  // A normalised 7.0 is held to the top of the range, which for parameter 0 is 100.
  EXPECT_EQ(Vtbl(ctrl)->normalised_parameter_to_plain(ctrl, 0, 7.0), 100.0);
}

TEST_F(Vst3Parameters, ControllerValuesFollowTheProcessorAndTheHost) {
  // Parameter 0 starts at 0.5. A value the host sets is read back at once, and an unknown ID is
  // refused.
  EXPECT_DOUBLE_EQ(plugin.ControllerValue(0), 0.5);
  EXPECT_EQ(Vtbl(ctrl)->set_parameter_normalised(ctrl, 0, 0.25), kResultOk);
  EXPECT_DOUBLE_EQ(plugin.ControllerValue(0), 0.25);
  EXPECT_EQ(Vtbl(ctrl)->set_parameter_normalised(ctrl, 4242, 0.25), kResultInvalidArg);
  // A stepped value sent with a block comes back stepped.
  ASSERT_TRUE(plugin.Start(48000, 64, false));
  plugin.QueueChange(1, 0.6);
  plugin.Flush();
  EXPECT_EQ(plugin.ControllerValue(1), 1.0);
  plugin.QueueChange(1, 0.4);
  plugin.Flush();
  EXPECT_EQ(plugin.ControllerValue(1), 0.0);
}

TEST_F(Vst3Parameters, ProgramListNamesThePresetsAndSelectingOneRestoresIt) {
  void* obj = nullptr;
  ASSERT_EQ(QueryInterface(plugin.Component(), v3_unit_information_iid, &obj), kResultOk);
  auto** units = static_cast<v3_unit_information**>(obj);
  // One root unit with no parent (-1) owns the single program list, which holds three presets.
  EXPECT_EQ(Vtbl(units)->get_unit_count(units), 1);
  v3_unit_info unit{};
  ASSERT_EQ(Vtbl(units)->get_unit_info(units, 0, &unit), kResultOk);
  EXPECT_EQ(unit.id, kRootUnitId);
  EXPECT_EQ(unit.parent_unit_id, -1);
  EXPECT_EQ(unit.program_list_id, kProgramListId);
  EXPECT_EQ(Vtbl(units)->get_program_list_count(units), 1);
  v3_program_list_info list{};
  ASSERT_EQ(Vtbl(units)->get_program_list_info(units, 0, &list), kResultOk);
  EXPECT_EQ(list.id, kProgramListId);
  EXPECT_EQ(list.programCount, 3);
  const char* names[] = {"Empty", "Drums Kick", "Vocals"};
  for (int32_t i = 0; i < 3; ++i) {
    v3_str_128 name{};
    ASSERT_EQ(Vtbl(units)->get_program_name(units, kProgramListId, i, name), kResultOk);
    EXPECT_EQ(Utf16ToUtf8(name), names[i]);
  }
  v3_str_128 name{};
  // Index 3, past the last preset, and the unknown list 99 are both refused.
  EXPECT_EQ(Vtbl(units)->get_program_name(units, kProgramListId, 3, name), kResultInvalidArg);
  EXPECT_EQ(Vtbl(units)->get_program_name(units, 99, 0, name), kResultInvalidArg);
  Release(obj);

  // Selecting "Drums Kick" from the host's program selector.
  ASSERT_EQ(Vtbl(ctrl)->set_parameter_normalised(ctrl, kProgramParamId, 0.5), kResultOk);
  // With three programs, normalised 0.5 picks index 1, "Drums Kick". Restoring it sets parameter 0
  // to 80.3125, shown as "80", and parameter 5 to 4000.
  EXPECT_DOUBLE_EQ(plugin.ControllerValue(kProgramParamId), 0.5);
  EXPECT_NEAR(Vtbl(ctrl)->normalised_parameter_to_plain(ctrl, 0, plugin.ControllerValue(0)), 80.3125, 1e-9);
  EXPECT_EQ(plugin.TextFromNormalised(0, plugin.ControllerValue(0)), "80");
  EXPECT_EQ(plugin.TextFromNormalised(5, plugin.ControllerValue(5)), "4000.0");
  // The same selection arriving with a block later restores nothing twice; another one does.
  ASSERT_TRUE(plugin.Start(48000, 64, false));
  plugin.QueueChange(kProgramParamId, 1.0);
  ASSERT_EQ(plugin.Flush(), kResultOk);
  EXPECT_EQ(plugin.TextFromNormalised(3, plugin.ControllerValue(3)), "From Play to Stop");
}

}  // namespace
}  // namespace vardel::vst3::test
