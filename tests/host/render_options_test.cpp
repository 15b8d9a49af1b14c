/*
 * ParseRenderOptions returns a variant that holds either the parsed RenderOptions or an error
 * message. These tests read each field after a full command line, check the defaults with no
 * arguments, and match each refusal by a piece of its message.
 */
#include "host/render_options.h"

#include <gtest/gtest.h>

namespace vardel::host {
namespace {

TEST(RenderOptions, ParsesEveryOption) {
  // Values are turned into their settings: "on" becomes true, "play-to-stop" becomes the mode's
  // display name, "-" for the report is kept as written, and --no-progress clears progress.
  const auto parsed = ParseRenderOptions({"in.wav", "-o", "out.flac", "--plugin", "X.vst3", "--amount", "80.5", "--lower",
                                          "40", "--upper", "4000", "--delta", "on", "--learn-mode", "play-to-stop",
                                          "--preset", "Drums Kick", "--load-state", "a.state", "--save-state", "b.state",
                                          "--report", "-", "--block-size", "128", "--no-progress"});
  ASSERT_TRUE(std::holds_alternative<RenderOptions>(parsed)) << std::get<std::string>(parsed);
  const auto& o = std::get<RenderOptions>(parsed);
  EXPECT_EQ(o.input, "in.wav");
  EXPECT_EQ(o.output, "out.flac");
  EXPECT_EQ(o.plugin, "X.vst3");
  EXPECT_EQ(o.effectAmount, 80.5);
  EXPECT_EQ(o.lowerLimit, 40.0);
  EXPECT_EQ(o.upperLimit, 4000.0);
  EXPECT_EQ(o.delta, true);
  EXPECT_EQ(o.learnMode, "From Play to Stop");
  EXPECT_EQ(o.preset, "Drums Kick");
  EXPECT_EQ(o.loadState, "a.state");
  EXPECT_EQ(o.saveState, "b.state");
  EXPECT_EQ(o.report, "-");
  EXPECT_EQ(o.blockSize, 128);
  EXPECT_FALSE(o.progress);
}

TEST(RenderOptions, DefaultsSynthesiseTheDemo) {
  // With no arguments the input stays unset, and the output name and block size take their
  // defaults.
  const auto parsed = ParseRenderOptions({});
  const auto& o = std::get<RenderOptions>(parsed);
  EXPECT_FALSE(o.input.has_value());
  EXPECT_EQ(o.output, "vardel-output.wav");
  EXPECT_EQ(o.blockSize, 512);
}

TEST(RenderOptions, RefusesBadCommandLinesWithAMessageThatNamesTheFault) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Partial numbers such as "5x" and "12.5", the value "nan", and a zero block size are all
  // refused. A second positional argument is refused as a second input.
  const Case cases[] = {
      {{"--amount"}, "--amount needs a value"},
      {{"--amount", "150"}, "--amount takes a number from 0 to 100"},
      {{"--amount", "5x"}, "not '5x'"},
      {{"--lower", "10"}, "--lower takes a number from 20 to 1000"},
      {{"--upper", "nan"}, "--upper takes"},
      {{"--delta", "maybe"}, "--delta takes on or off"},
      {{"--learn-mode", "sometimes"}, "--learn-mode takes auto or play-to-stop"},
      {{"--block-size", "0"}, "--block-size takes a whole number"},
      {{"--block-size", "12.5"}, "--block-size takes a whole number"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"a.wav", "b.wav"}, "more than one input"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseRenderOptions(c.args);
    // ASSERT ends the loop at the first case that parses, so the std::get below never sees a
    // RenderOptions.
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.message;
    EXPECT_NE(std::get<std::string>(parsed).find(c.message), std::string::npos) << std::get<std::string>(parsed);
  }
}

}  // namespace
}  // namespace vardel::host
