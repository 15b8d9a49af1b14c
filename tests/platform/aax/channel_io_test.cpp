/*
 * Pins down the channel I/O text format: configs separated by spaces, each pairing input and
 * output bus channel counts with a dash, with dots separating the buses within one side.
 */
#include "platform/aax/channel_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardel::aax {
namespace {

using Buses = std::vector<int>;

TEST(ChannelIo, MonoAndStereoEffect) {
  const auto layout = ParseChannelIo("1-1 2-2");
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->configs.size(), 2u);
  EXPECT_EQ(layout->configs[0].inputBusChannels, Buses{1});
  EXPECT_EQ(layout->configs[0].outputBusChannels, Buses{1});
  EXPECT_EQ(layout->configs[1].inputBusChannels, Buses{2});
  EXPECT_EQ(layout->configs[1].outputBusChannels, Buses{2});
  EXPECT_EQ(layout->maxInputBuses, 1);
}

TEST(ChannelIo, BusesSideChainsAndSpacing) {
  struct Case {
    std::string text;
    std::vector<Buses> inputs;
    std::vector<Buses> outputs;
    int maxInputBuses;
  };
  // Each dot adds a bus, so "2.1-2" gives inputs {2,1} and maxInputBuses 2. An input of 0 means no
  // input bus at all, spaces around and between configs are accepted, and 64 channels is allowed.
  const Case cases[] = {
      {"2.1-2", {{2, 1}}, {{2}}, 2},
      {"0-2", {{}}, {{2}}, 0},
      {"2-2.2.2", {{2}}, {{2, 2, 2}}, 1},
      {"  1-1   2.2-2 ", {{1}, {2, 2}}, {{1}, {2}}, 2},
      {"64-64", {{64}}, {{64}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto layout = ParseChannelIo(c.text);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->configs.size(), c.inputs.size());
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
      EXPECT_EQ(layout->configs[i].inputBusChannels, c.inputs[i]);
      EXPECT_EQ(layout->configs[i].outputBusChannels, c.outputs[i]);
    }
    EXPECT_EQ(layout->maxInputBuses, c.maxInputBuses);
  }
}

TEST(ChannelIo, RejectsMalformedText) {
  // Among the rejects, 65 channels is one past the accepted 64, an overlong number must not wrap
  // into range, and a tab is not accepted as a separator.
  for (const char* text : {"", "   ", "1", "1-", "-1", "1-1 2", "a-b", "1-1x", "1.-1", "1..2-2", "-1-1",
                           "65-65", "99999999999-1", "1-1\t2-2"}) {
    EXPECT_FALSE(ParseChannelIo(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace vardel::aax
