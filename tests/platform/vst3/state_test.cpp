// The host state: the plug-in's bytes followed by the 32-bit host-bypass flag, saved and restored
// through streams of every read size; plus the host facts that arrive outside processing.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/vst3/plugin_instance.h"
#include "probe_fixture.h"

namespace vardel::vst3::test {
namespace {

// Reads the last four bytes as a native-order int32. The caller must pass at least four bytes.
int32_t TrailingFlag(const std::vector<uint8_t>& bytes) {
  int32_t flag = -1;
  std::memcpy(&flag, bytes.data() + bytes.size() - 4, 4);
  return flag;
}

// The Effect amount, Learn mode, Upper Limit and bypass changes reach the instance through Flush
// before saving. EXPECT is used instead of ASSERT because this helper returns a value, and value()
// throws if saving fails.
std::vector<uint8_t> ConfiguredState(bool bypass) {
  host::HostedPlugin source(ProbeModule());
  EXPECT_TRUE(source.Start(48000, 64, false));
  source.QueueChange(0, 0.75);
  source.QueueChange(3, 1.0);
  source.QueueChange(5, 0.5);
  source.QueueChange(kHostBypassParamId, bypass ? 1.0 : 0.0);
  EXPECT_EQ(source.Flush(), kResultOk);
  return source.SaveState().value();
}

// The saved size must be exactly the 4-byte length, the text and the 4-byte flag. Plain 75 maps
// back to normalised 0.75. With bypass the output equals the 0.5 input, and without it the output
// is 0.5 * 0.75 = 0.375.
TEST(Vst3State, SaveThenRestoreIntoANewInstanceKeepsValuesAndBypass) {
  for (bool bypass : {false, true}) {
    SCOPED_TRACE(bypass);
    const auto saved = ConfiguredState(bypass);
    // The plug-in's chunk (length, text) and the flag, nothing else.
    int32_t length = 0;
    std::memcpy(&length, saved.data(), 4);
    ASSERT_EQ(saved.size(), 4u + static_cast<std::size_t>(length) + 4u);
    EXPECT_EQ(TrailingFlag(saved), bypass ? 1 : 0);

    host::HostedPlugin target(ProbeModule());
    ASSERT_TRUE(target.LoadState(saved));
    EXPECT_EQ(target.ControllerValue(kHostBypassParamId), bypass ? 1.0 : 0.0);
    EXPECT_DOUBLE_EQ(target.ControllerValue(0), 0.75);
    EXPECT_EQ(target.TextFromNormalised(3, target.ControllerValue(3)), "From Play to Stop");
    const auto again = target.SaveState().value();
    EXPECT_EQ(TrailingFlag(again), bypass ? 1 : 0);
    auto fields = ProbeFields(target);
    EXPECT_EQ(fields["p0"], "75.000000");
    EXPECT_EQ(fields["restored"], "1");
    // Restored bypass acts on audio at once.
    ASSERT_TRUE(target.Start(48000, 16, false));
    StereoBuffers in(16, 0.5), out(16);
    ASSERT_EQ(target.Process(in.ptrs, out.ptrs, 2, 16, {}), kResultOk);
    EXPECT_EQ(out.left[3], bypass ? 0.5f : 0.375f);
  }
}

// The transfer limits split reads inside the 4-byte header and around a 128-byte boundary, and
// 100000 reads everything in one call. A stream taking 5 bytes per write must end with the same
// bytes SaveState returns.
TEST(Vst3State, StreamsThatReturnFewerBytesThanAsked) {
  const auto saved = ConfiguredState(true);
  for (int32_t maxTransfer : {1, 3, 4, 127, 128, 129, 100000}) {
    SCOPED_TRACE(maxTransfer);
    host::HostedPlugin target(ProbeModule());
    ASSERT_TRUE(target.LoadState(saved, maxTransfer));
    EXPECT_DOUBLE_EQ(target.ControllerValue(0), 0.75);
    EXPECT_EQ(target.ControllerValue(kHostBypassParamId), 1.0);
  }
  // Writing through a stream that takes a few bytes per call loses nothing either.
  host::HostedPlugin source(ProbeModule());
  host::MemoryStream slow({}, 5);
  ASSERT_EQ(Vtbl(source.Component())->get_state(source.Component(), slow.AsStream()), kResultOk);
  EXPECT_EQ(slow.Bytes(), source.SaveState().value());
}

// The probe's chunk is read, so p0 is 75, but the missing flag makes set_state fail before
// OnStateRestored runs. The controller keeps its defaults: bypass 0 and Effect amount 0.5, which
// is plain 50.
TEST(Vst3State, AStreamWithoutTheFlagFailsAfterTheValuesAreSet) {
  auto saved = ConfiguredState(true);
  saved.resize(saved.size() - 4);
  host::HostedPlugin target(ProbeModule());
  host::MemoryStream stream(saved);
  EXPECT_NE(Vtbl(target.Component())->set_state(target.Component(), stream.AsStream()), kResultOk);
  auto fields = ProbeFields(target);
  EXPECT_EQ(fields["p0"], "75.000000");  // the plug-in read its part
  EXPECT_EQ(fields["restored"], "0");    // but the restore step did not follow
  EXPECT_EQ(target.ControllerValue(kHostBypassParamId), 0.0);
  EXPECT_DOUBLE_EQ(target.ControllerValue(0), 0.5);
}

// The empty stream and the 2-byte stream cannot hold the length header. Each damaged case must
// fail and leave bypass at 0. Null streams are invalid arguments in both directions, and the
// controller writes and accepts an empty state.
TEST(Vst3State, DamagedStreamsFailWithoutHarm) {
  const std::vector<std::vector<uint8_t>> cases = {
      {},
      {1, 2},
      {0xff, 0xff, 0xff, 0x7f, 1, 2, 3},  // a length far beyond the data
      {0, 0, 0, 0x80, 0, 0, 0, 0},        // a negative length
  };
  for (const auto& bytes : cases) {
    host::HostedPlugin target(ProbeModule());
    host::MemoryStream stream(bytes);
    EXPECT_NE(Vtbl(target.Component())->set_state(target.Component(), stream.AsStream()), kResultOk);
    EXPECT_EQ(target.ControllerValue(kHostBypassParamId), 0.0);
  }
  host::HostedPlugin target(ProbeModule());
  EXPECT_EQ(Vtbl(target.Component())->set_state(target.Component(), nullptr), kResultInvalidArg);
  EXPECT_EQ(Vtbl(target.Component())->get_state(target.Component(), nullptr), kResultInvalidArg);
  // The controller's own part of the state is empty.
  host::MemoryStream empty;
  EXPECT_EQ(Vtbl(target.Controller())->get_state(target.Controller(), empty.AsStream()), kResultOk);
  EXPECT_TRUE(empty.Bytes().empty());
  EXPECT_EQ(Vtbl(target.Controller())->set_state(target.Controller(), empty.AsStream()), kResultOk);
}

// The host name is passed at construction, before Start, because SetupProcessing reads it. Only
// names containing "logic" in any case get the long tail, and the state echoes the name unchanged.
TEST(Vst3HostFacts, TailIsLongOnlyForLogic) {
  struct Case {
    const char* host;
    uint32_t tail;
  };
  for (const Case& c : {Case{"Logic Pro", 0xffffffu}, Case{"LOGIC PRO X", 0xffffffu}, Case{"Bitwig Studio", 0u},
                        Case{"REAPER", 0u}}) {
    host::HostedPlugin plugin(ProbeModule(), c.host);
    ASSERT_TRUE(plugin.Start(48000, 128, false));
    EXPECT_EQ(plugin.TailSamples(), c.tail) << c.host;
    EXPECT_EQ(ProbeFields(plugin)["host"], c.host);
  }
}

// No Start is needed, because ProbeFields reads the name through the saved state, and an empty
// name yields an empty field. The info listener rejects null info, and Release balances the
// reference taken by QueryInterface.
TEST(Vst3HostFacts, TrackNameFromTheChannelContext) {
  host::HostedPlugin plugin(ProbeModule());
  for (const char* name : {"Lead Vocal", "Gitarre \xC3\x84 \xF0\x9F\x8E\xB8", ""}) {
    plugin.SetTrackName(name);
    EXPECT_EQ(ProbeFields(plugin)["track"], name);
  }
  void* listener = nullptr;
  ASSERT_EQ(QueryInterface(plugin.Component(), kInfoListenerIid, &listener), kResultOk);
  auto** typed = static_cast<InfoListener**>(listener);
  EXPECT_EQ(Vtbl(typed)->set_channel_context_infos(typed, nullptr), kResultInvalidArg);
  Release(listener);
}

}  // namespace
}  // namespace vardel::vst3::test
