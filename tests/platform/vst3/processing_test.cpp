// Blocks the way hosts deliver them: both sample sizes, mono and stereo, in place or not, with
// silence flags, odd and changing sizes, parameter changes, transport and host bypass. The probe
// multiplies its input by "Effect amount" / 100 (0.5 by default).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "allocation_guard.h"
#include "platform/vst3/plugin_instance.h"
#include "probe_fixture.h"

namespace vardel::vst3::test {
namespace {

// Channel c holds sin(0.05 * i + phase + c), so no two channels match, and a swapped or duplicated
// channel fails the comparison. The phase lets output buffers start with content that differs from
// the input.
template <class T>
std::vector<std::vector<T>> Sine(int channels, int frames, double phase = 0.0) {
  std::vector<std::vector<T>> data(static_cast<std::size_t>(channels), std::vector<T>(static_cast<std::size_t>(frames)));
  for (std::size_t c = 0; c < data.size(); ++c)
    for (int i = 0; i < frames; ++i)
      data[c][static_cast<std::size_t>(i)] = static_cast<T>(std::sin(0.05 * i + phase + static_cast<double>(c)));
  return data;
}

// The pointers refer into the inner vectors and stay valid only as long as those vectors are not
// resized.
template <class T>
std::vector<T*> Pointers(std::vector<std::vector<T>>& data) {
  std::vector<T*> p;
  for (auto& ch : data) p.push_back(ch.data());
  return p;
}

// Start's last argument asks for 64-bit processing exactly when T is double. The expected sample
// is the double product cast back to T. In place, out aliases in, so the unmodified copy
// `original` is the reference. The silence mask starts with all bits set and must come back as 0
// because the sine is not silent.
template <class T>
void ExpectScaledCopy(int channels, bool inPlace) {
  SCOPED_TRACE(::testing::Message() << "channels " << channels << (inPlace ? " in place" : " separate") << " "
                                    << sizeof(T) * 8 << "-bit");
  constexpr int kFrames = 300;
  host::HostedPlugin plugin(ProbeModule());
  ASSERT_TRUE(plugin.SetChannels(channels));
  ASSERT_TRUE(plugin.Start(44100, 512, sizeof(T) == 8));
  auto input = Sine<T>(channels, kFrames);
  const auto original = input;
  auto output = Sine<T>(channels, kFrames, 1.0);  // stale content the block must replace
  auto in = Pointers(input);
  auto out = inPlace ? in : Pointers(output);
  uint64_t silence = ~uint64_t{0};
  ASSERT_EQ(plugin.Process(in.data(), out.data(), channels, kFrames, {}, &silence), kResultOk);
  for (std::size_t c = 0; c < original.size(); ++c)
    for (std::size_t i = 0; i < original[c].size(); ++i)
      ASSERT_EQ(out[c][i], static_cast<T>(static_cast<double>(original[c][i]) * 0.5)) << c << ":" << i;
  EXPECT_EQ(silence, 0u);
  EXPECT_EQ(ProbeFields(plugin)["connected"], std::to_string(channels));
}

// Each of the eight combinations of channel count, buffer sharing and sample size runs on a fresh
// instance.
TEST(Vst3Processing, SampleSizesLayoutsAndBufferSharing) {
  for (int channels : {1, 2}) {
    for (bool inPlace : {false, true}) {
      ExpectScaledCopy<float>(channels, inPlace);
      ExpectScaledCopy<double>(channels, inPlace);
    }
  }
}

// Only a single bus on each side, mono-to-mono or stereo-to-stereo, is accepted. A mismatch,
// surround, an empty arrangement of 0, two input buses or no input bus is refused. After
// SetChannels(1) the output bus reads back as mono, and index 1 is invalid because there is one
// bus per direction.
TEST(Vst3Processing, BusArrangementsAcceptMonoAndStereoOnly) {
  host::HostedPlugin plugin(ProbeModule());
  auto** proc = plugin.Processor();
  struct Case {
    std::vector<v3_speaker_arrangement> in, out;
    v3_result expected;
  };
  const v3_speaker_arrangement surround = V3_SPEAKER_L | V3_SPEAKER_R | V3_SPEAKER_C | V3_SPEAKER_LFE | V3_SPEAKER_LS | V3_SPEAKER_RS;
  const Case cases[] = {
      {{kSpeakerMono}, {kSpeakerMono}, kResultOk},
      {{kSpeakerStereo}, {kSpeakerStereo}, kResultOk},
      {{kSpeakerMono}, {kSpeakerStereo}, kResultFalse},
      {{kSpeakerStereo}, {kSpeakerMono}, kResultFalse},
      {{surround}, {surround}, kResultFalse},
      {{0}, {0}, kResultFalse},
      {{kSpeakerStereo, kSpeakerStereo}, {kSpeakerStereo}, kResultFalse},
      {{}, {kSpeakerStereo}, kResultFalse},
  };
  for (const Case& c : cases) {
    // c is const, so its vectors are copied to obtain the non-const pointers the call takes.
    auto in = c.in;
    auto out = c.out;
    EXPECT_EQ(Vtbl(proc)->set_bus_arrangements(proc, in.data(), static_cast<int32_t>(in.size()), out.data(),
                                               static_cast<int32_t>(out.size())),
              c.expected);
  }
  ASSERT_TRUE(plugin.SetChannels(1));
  v3_speaker_arrangement arr = 0;
  ASSERT_EQ(Vtbl(proc)->get_bus_arrangement(proc, V3_OUTPUT, 0, &arr), kResultOk);
  EXPECT_EQ(arr, kSpeakerMono);
  EXPECT_EQ(Vtbl(proc)->get_bus_arrangement(proc, V3_OUTPUT, 1, &arr), kResultInvalidArg);
  // Layout changes are refused while active.
  ASSERT_TRUE(plugin.Start(48000, 128, false));
  EXPECT_FALSE(plugin.SetChannels(2));
  plugin.Stop();
  EXPECT_TRUE(plugin.SetChannels(2));
}

// Every listed order of set_active and set_processing calls must return kResultOk and leave the
// instance processing: an input of 1.0 yields 0.5 at the last frame. Processing is switched off
// before deactivation, as in the usual shutdown.
TEST(Vst3Processing, ActivationAndProcessingStatesInAnyLegalOrder) {
  struct Call {
    bool active;  // which switch
    bool on;
  };
  const std::vector<std::vector<Call>> orders = {
      {{true, true}, {false, true}},                                    // the usual start
      {{true, true}, {false, true}, {false, false}, {false, true}},     // processing toggled while active
      {{true, true}, {true, true}, {false, true}, {false, true}},       // repeated calls
      {{false, false}, {true, true}},                                   // processing off before active
      {{true, true}, {false, true}, {true, false}, {true, true}, {false, true}},  // restart without setup
  };
  for (std::size_t k = 0; k < orders.size(); ++k) {
    SCOPED_TRACE(k);
    host::HostedPlugin plugin(ProbeModule());
    // Setup goes through the vtable directly (real-time, 32-bit, 64 frames, 48 kHz) instead of
    // through Start, so each order begins with only setup_processing done.
    v3_process_setup setup{V3_REALTIME, V3_SAMPLE_32, 64, 48000.0};
    ASSERT_EQ(Vtbl(plugin.Processor())->setup_processing(plugin.Processor(), &setup), kResultOk);
    for (const Call& c : orders[k]) {
      const v3_result r = c.active ? Vtbl(plugin.Component())->set_active(plugin.Component(), c.on)
                                   : Vtbl(plugin.Processor())->set_processing(plugin.Processor(), c.on);
      EXPECT_EQ(r, kResultOk);
    }
    StereoBuffers in(64, 1.0), out(64);
    ASSERT_EQ(plugin.Process(in.ptrs, out.ptrs, 2, 64, {}), kResultOk);
    EXPECT_EQ(out.left[63], 0.5f);
    Vtbl(plugin.Processor())->set_processing(plugin.Processor(), 0);
    Vtbl(plugin.Component())->set_active(plugin.Component(), 0);
  }
}

// Sample size 7 is refused outright. Setups with a zero rate, a zero maximum block, a NaN rate or
// a symbolic size of 5 only need to be rejected with some non-OK result. A null record is an
// invalid argument, and the latency is the probe's 0.
TEST(Vst3Processing, SetupValidatesItsRecord) {
  host::HostedPlugin plugin(ProbeModule());
  auto** proc = plugin.Processor();
  EXPECT_EQ(Vtbl(proc)->can_process_sample_size(proc, V3_SAMPLE_32), kResultOk);
  EXPECT_EQ(Vtbl(proc)->can_process_sample_size(proc, V3_SAMPLE_64), kResultOk);
  EXPECT_EQ(Vtbl(proc)->can_process_sample_size(proc, 7), kResultFalse);
  v3_process_setup bad[] = {
      {V3_REALTIME, V3_SAMPLE_32, 512, 0.0},
      {V3_REALTIME, V3_SAMPLE_32, 0, 48000.0},
      {V3_REALTIME, V3_SAMPLE_32, 512, std::numeric_limits<double>::quiet_NaN()},
      {V3_REALTIME, 5, 512, 48000.0},
  };
  for (auto& setup : bad) EXPECT_NE(Vtbl(proc)->setup_processing(proc, &setup), kResultOk);
  EXPECT_EQ(Vtbl(proc)->setup_processing(proc, nullptr), kResultInvalidArg);
  EXPECT_EQ(Vtbl(proc)->get_latency_samples(proc), 0u);
}

// 0.25 * 0.5 = 0.125 is exact in float, so exact equality holds at every rate. The rate comes back
// with three decimals, so 44100.000001 reads as "44100.000", within the 1e-3 tolerance.
TEST(Vst3Processing, SampleRatesFromOneKilohertzTo384IncludingFractional) {
  for (double rate : {1000.0, 22050.0, 44100.0, 44100.000001, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0}) {
    host::HostedPlugin plugin(ProbeModule());
    ASSERT_TRUE(plugin.Start(rate, 256, false)) << rate;
    StereoBuffers in(256, 0.25), out(256);
    ASSERT_EQ(plugin.Process(in.ptrs, out.ptrs, 2, 256, {}), kResultOk);
    EXPECT_EQ(out.left[255], 0.125f);
    EXPECT_NEAR(std::stod(ProbeFields(plugin)["rate"]), rate, 1e-3);
  }
}

// Blocks larger than the announced 64 frames, including 2027, must come out scaled over every
// frame. The random sizes include 0. The buffers hold at least one frame so their pointers exist,
// and the fixed seed makes failures reproducible.
TEST(Vst3Processing, BlockSizesThatChangeEveryCallIncludingOversizedOnes) {
  constexpr int kMax = 64;
  host::HostedPlugin plugin(ProbeModule());
  ASSERT_TRUE(plugin.Start(48000, kMax, false));
  const uint32_t seed = 20261212;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> size(0, 3 * kMax);
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  for (int frames : {1, kMax, kMax + 1, 2027, 17}) {
    StereoBuffers in(frames, 1.0), out(frames);
    ASSERT_EQ(plugin.Process(in.ptrs, out.ptrs, 2, frames, {}), kResultOk);
    for (int i = 0; i < frames; ++i) ASSERT_EQ(out.right[static_cast<std::size_t>(i)], 0.5f) << frames << ":" << i;
  }
  for (int block = 0; block < 200; ++block) {
    const int frames = size(rng);
    StereoBuffers in(std::max(frames, 1), 1.0), out(std::max(frames, 1));
    ASSERT_EQ(plugin.Process(in.ptrs, out.ptrs, 2, frames, {}), kResultOk);
    if (frames > 0) {
      ASSERT_EQ(out.left[0], 0.5f);
      ASSERT_EQ(out.left[static_cast<std::size_t>(frames - 1)], 0.5f);
    }
  }
  // The plug-in never sees more than the announced maximum.
  EXPECT_EQ(ProbeFields(plugin)["largest"], std::to_string(kMax));
}

// Bit 0 flags the left channel and bit 1 the right. Flagged channels must give 0, and unflagged
// ones 0.8 * 0.5 = 0.4. The output mask must equal the input mask.
TEST(Vst3Processing, SilenceFlagsInEveryCombination) {
  host::HostedPlugin plugin(ProbeModule());
  ASSERT_TRUE(plugin.Start(48000, 128, false));
  for (uint64_t flags = 0; flags < 4; ++flags) {
    SCOPED_TRACE(flags);
    // Flagged channels hold garbage: the flag, not the buffer, says they are silent.
    StereoBuffers in(128, 0.8), out(128, 0.3);
    uint64_t outFlags = 99;
    ASSERT_EQ(plugin.Process(in.ptrs, out.ptrs, 2, 128, {.inputSilence = flags}, &outFlags), kResultOk);
    EXPECT_EQ(out.left[7], (flags & 1) ? 0.0f : 0.4f);
    EXPECT_EQ(out.right[7], (flags & 2) ? 0.0f : 0.4f);
    EXPECT_EQ(outFlags, flags);
  }
  // Output flags describe what was written, also when the input was not flagged.
  plugin.QueueChange(0, 0.0);
  StereoBuffers in(128, 0.8), out(128, 0.3);
  uint64_t outFlags = 0;
  ASSERT_EQ(plugin.Process(in.ptrs, out.ptrs, 2, 128, {}, &outFlags), kResultOk);
  EXPECT_EQ(outFlags, 3u);
}

// Of the three changes to Effect amount in one block, only 0.25 (plain 25, gain 0.25) reaches the
// plug-in, with its offset 77. The controller mirrors the same last value.
TEST(Vst3Processing, ChangesInABlockApplyTheirLastValueBeforeTheBlock) {
  host::HostedPlugin plugin(ProbeModule());
  ASSERT_TRUE(plugin.Start(48000, 128, false));
  plugin.QueueChange(0, 0.1, 0);
  plugin.QueueChange(0, 0.9, 40);
  plugin.QueueChange(0, 0.25, 77);
  StereoBuffers in(128, 1.0), out(128);
  ASSERT_EQ(plugin.Process(in.ptrs, out.ptrs, 2, 128, {}), kResultOk);
  EXPECT_EQ(out.left[0], 0.25f);  // from the first frame on, not from frame 77
  EXPECT_EQ(out.left[127], 0.25f);
  auto fields = ProbeFields(plugin);
  EXPECT_EQ(fields["o0"], "77");
  EXPECT_EQ(fields["o1"], "-1");  // untouched parameters get no call
  EXPECT_DOUBLE_EQ(plugin.ControllerValue(0), 0.25);
}

// Lower Limit at normalised 1.0 is plain 1000, printed with six decimals. A blocks count of 0
// shows that the flush did not call ProcessBlock.
TEST(Vst3Processing, ZeroFrameBlockWithoutBuffersFlushesParameters) {
  host::HostedPlugin plugin(ProbeModule());
  ASSERT_TRUE(plugin.Start(48000, 128, false));
  plugin.QueueChange(4, 1.0);
  ASSERT_EQ(plugin.Flush(), kResultOk);
  auto fields = ProbeFields(plugin);
  EXPECT_EQ(fields["p4"], "1000.000000");
  EXPECT_EQ(fields["blocks"], "0");
}

TEST(Vst3Processing, TransportFromTheContextAndAMissingContextChangesNothing) {
  host::HostedPlugin plugin(ProbeModule());
  ASSERT_TRUE(plugin.Start(48000, 64, false));
  StereoBuffers in(64), out(64);
  struct Step {
    bool withContext, playing;
    const char* expected;
  };
  // Without a context, the previous state must persist even when the step's playing value differs:
  // "1" stays "1" and "0" stays "0".
  const Step steps[] = {{true, true, "1"}, {false, false, "1"}, {true, false, "0"}, {false, true, "0"}};
  for (const Step& s : steps) {
    ASSERT_EQ(plugin.Process(in.ptrs, out.ptrs, 2, 64, {.playing = s.playing, .withContext = s.withContext}),
              kResultOk);
    EXPECT_EQ(ProbeFields(plugin)["playing"], s.expected);
  }
}

// The output starts with a different phase, so equality proves the input was copied. A blocks
// count of 0 shows the probe was not called. Once bypass is cleared, the gain of 0.5 applies
// again.
TEST(Vst3Processing, HostBypassPassesAudioThroughWithoutThePlugin) {
  host::HostedPlugin plugin(ProbeModule());
  ASSERT_TRUE(plugin.Start(48000, 64, true));
  auto input = Sine<double>(2, 64);
  auto output = Sine<double>(2, 64, 2.0);
  auto in = Pointers(input);
  auto out = Pointers(output);
  plugin.QueueChange(kHostBypassParamId, 1.0);
  ASSERT_EQ(plugin.Process(in.data(), out.data(), 2, 64, {}), kResultOk);
  EXPECT_EQ(output, input);
  EXPECT_EQ(ProbeFields(plugin)["blocks"], "0");
  EXPECT_EQ(plugin.ControllerValue(kHostBypassParamId), 1.0);
  plugin.QueueChange(kHostBypassParamId, 0.0);
  ASSERT_EQ(plugin.Process(in.data(), out.data(), 2, 64, {}), kResultOk);
  EXPECT_DOUBLE_EQ(output[1][9], input[1][9] * 0.5);
}

// Before any setup, processing must still succeed, write silence and set both silence bits.
TEST(Vst3Processing, UnusualBusesGiveSilenceNotACrash) {
  host::HostedPlugin plugin(ProbeModule());
  StereoBuffers in(32, 1.0), out(32, 0.7);
  // Before any set-up.
  uint64_t flags = 0;
  ASSERT_EQ(plugin.Process(in.ptrs, out.ptrs, 2, 32, {}, &flags), kResultOk);
  EXPECT_EQ(out.left[0], 0.0f);
  EXPECT_EQ(flags, 3u);
  ASSERT_TRUE(plugin.Start(48000, 32, false));
  // No input buffers at all: the plug-in sees no connected input.
  ASSERT_EQ(plugin.Process(nullptr, out.ptrs, 2, 32, {}), kResultOk);
  EXPECT_EQ(out.right[31], 0.0f);
  EXPECT_EQ(ProbeFields(plugin)["connected"], "0");
  // A deactivated input bus likewise.
  auto** c = plugin.Component();
  // The instance is stopped before the input bus is deactivated. Bus index 3 does not exist, so
  // that call is an invalid argument. With the bus off, the probe must report 0 connected
  // channels, and null process data is an invalid argument.
  plugin.Stop();
  ASSERT_EQ(Vtbl(c)->activate_bus(c, V3_AUDIO, V3_INPUT, 0, 0), kResultOk);
  EXPECT_EQ(Vtbl(c)->activate_bus(c, V3_AUDIO, V3_INPUT, 3, 0), kResultInvalidArg);
  ASSERT_TRUE(plugin.Start(48000, 32, false));
  ASSERT_EQ(plugin.Process(in.ptrs, out.ptrs, 2, 32, {}), kResultOk);
  EXPECT_EQ(ProbeFields(plugin)["connected"], "0");
  EXPECT_EQ(Vtbl(plugin.Processor())->process(plugin.Processor(), nullptr), kResultInvalidArg);
}

// The first block checks that the guard counts the module's allocations: WriteState builds
// strings, and the stream is preallocated. The loop then covers a normal block, a one-frame
// bypassed block, an oversized block and a zero-frame block, each with a parameter change and
// transport, and none may allocate.
TEST(Vst3Processing, ProcessingAllocatesNothing) {
#if defined(_WIN32)
  GTEST_SKIP() << "a Windows module carries its own operator new, which a host's guard cannot see";
#endif
  host::HostedPlugin plugin(ProbeModule());
  ASSERT_TRUE(plugin.Start(48000, 256, false));
  StereoBuffers in(1000, 0.5), out(1000);
  {
    // The guard sees the module's own allocations: the probe's state writer allocates, and the
    // stream is large enough that writing to it does not.
    host::MemoryStream stream(std::vector<uint8_t>(4096));
    vardel::test::AllocationGuard guard;
    ASSERT_EQ(Vtbl(plugin.Component())->get_state(plugin.Component(), stream.AsStream()), kResultOk);
    ASSERT_GT(guard.Count(), 0u);
  }
  vardel::test::AllocationGuard guard;
  for (int frames : {256, 1, 1000, 0}) {
    plugin.QueueChange(0, 0.3, 5);
    plugin.QueueChange(kHostBypassParamId, frames == 1 ? 1.0 : 0.0);
    ASSERT_EQ(plugin.Process(in.ptrs, out.ptrs, 2, frames, {.playing = true}), kResultOk);
  }
  EXPECT_EQ(guard.Count(), 0u);
}

}  // namespace
}  // namespace vardel::vst3::test
