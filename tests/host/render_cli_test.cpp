// vardel-render as a user runs it: the whole pipeline through a plug-in loaded from its bundle
// (the probe, whose output is its input times "Effect amount"), and every kind of bad input.

#include <cmath>

#include <nlohmann/json.hpp>

#include "host/audio_file.h"
#include "host/test_signal.h"
#include "render_cli.h"

namespace vardel::host::test {
namespace {

// resize copies the first channel into every added channel, so every channel is the same 1000 Hz
// tone; with one channel the audio is unchanged.
std::filesystem::path WriteTone(const std::filesystem::path& path, int channels, double seconds = 0.5) {
  AudioData audio = MakeResonantSignal(44100, seconds, {{1000.0, 0.5}});
  audio.channels.resize(static_cast<std::size_t>(channels), audio.channels.front());
  WriteAudioFile(path, audio);
  return path;
}

using RenderCli = RenderCliTest;

TEST_F(RenderCli, RendersAFileThroughThePluginWithTheGivenParameters) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const auto input = WriteTone(dir / "in.wav", channels);
    // At 44100 Hz, half a second is 22050 frames, which is 220 blocks of 100 and a partial block
    // of 50, so the frame-count check below also covers a short final block.
    const RenderRun run = Render({input.string(), "-o", (dir / "out.wav").string(), "--plugin", VARDEL_PROBE_BUNDLE,
                                  "--amount", "80", "--block-size", "100", "--report", (dir / "report.json").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("x real time"), std::string::npos) << run.err;
    const AudioData in = ReadAudioFile(input);
    const AudioData out = ReadAudioFile(dir / "out.wav");
    ASSERT_EQ(out.ChannelCount(), channels);
    ASSERT_EQ(out.Frames(), in.Frames());
    for (std::size_t c = 0; c < in.channels.size(); ++c)
      for (std::size_t i = 0; i < in.Frames(); i += 97) ASSERT_NEAR(out.channels[c][i], 0.8f * in.channels[c][i], 1e-6);
    EXPECT_NE(Slurp(dir / "report.json").find("\"realtimeFactor\""), std::string::npos);
  }
}

TEST_F(RenderCli, TheReportKeepsLongAndNonAsciiPathsWhole) {
  // Each folder name is over 200 characters and mixes non-ASCII text with spaces and double
  // quotes, so the report has to escape and encode the paths correctly to give them back exactly.
  const auto deep = dir / (std::string(200, 'a') + "-Kör") / (std::string(200, 'b') + "-音声") / "ｔａｋｅ \"1\"";
  std::filesystem::create_directories(deep);
  const auto input = WriteTone(deep / "Gesang — Strophe.wav", 1, 0.1);
  const auto output = deep / "Gesang — gerendert.wav";
  const auto reportPath = deep / "Bericht.json";
  const RenderRun run = Render({input.string(), "-o", output.string(), "--plugin", VARDEL_PROBE_BUNDLE, "--report",
                                reportPath.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // With no callback and exceptions turned off, bad JSON parses to a discarded value, so is_object
  // fails with the file's text instead of throwing.
  const auto report = nlohmann::json::parse(Slurp(reportPath), nullptr, false);
  ASSERT_TRUE(report.is_object()) << Slurp(reportPath);
  EXPECT_EQ(report["input"], input.string());
  EXPECT_EQ(report["output"], output.string());
  EXPECT_EQ(report["sampleRate"], 44100.0);
  EXPECT_EQ(report["channels"], 1);
  EXPECT_TRUE(report.contains("realtimeFactor"));
}

TEST_F(RenderCli, SavedStateCarriesTheSettingsIntoTheNextRun) {
  const auto input = WriteTone(dir / "in.wav", 2);
  const auto state = (dir / "session.state").string();
  // The first run sets the amount to 30 and saves the state. The second run gives no --amount, so
  // a gain of 0.3 can only come from the loaded state.
  ASSERT_EQ(Render({input.string(), "-o", (dir / "a.wav").string(), "--plugin", VARDEL_PROBE_BUNDLE, "--amount", "30",
                    "--save-state", state}).exitCode, 0);
  const RenderRun run = Render({input.string(), "-o", (dir / "b.wav").string(), "--plugin", VARDEL_PROBE_BUNDLE,
                               "--load-state", state});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const AudioData in = ReadAudioFile(input);
  const AudioData out = ReadAudioFile(dir / "b.wav");
  EXPECT_NEAR(out.channels[1][1234], 0.3f * in.channels[1][1234], 1e-6);
}

TEST_F(RenderCli, BadInputGetsAClearMessageAndANonZeroExit) {
  std::ofstream(dir / "notes.txt") << "not audio at all";
  std::ofstream(dir / "fake.so") << "not a shared object";
  std::ofstream(dir / "broken.state") << "\x05\x00";
  const auto tone = WriteTone(dir / "tone.wav", 2, 0.1).string();
  // Three channels are one more than the plug-in accepts, which brings out the channel-count
  // message.
  WriteTone(dir / "surround.wav", 3, 0.1);
  const std::string probe = VARDEL_PROBE_BUNDLE;
  const std::string out = (dir / "out.wav").string();
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  // Failures found after parsing exit with 1 and command-line errors exit with 2. The libm case is
  // a real shared library that loads but has no VST3 entry, and the --amount case fails during
  // parsing before any plug-in or output is needed.
  const Case cases[] = {
      {{(dir / "missing.wav").string(), "-o", out, "--plugin", probe}, 1, "input file not found"},
      {{(dir / "notes.txt").string(), "-o", out, "--plugin", probe}, 1, "cannot read"},
      {{(dir / "surround.wav").string(), "-o", out, "--plugin", probe}, 1, "has 3 channels; VardelOrvanthe takes mono or stereo"},
      {{tone, "-o", out, "--plugin", (dir / "Nothing.vst3").string()}, 1, "plug-in not found"},
      {{tone, "-o", out, "--plugin", (dir / "fake.so").string()}, 1, "cannot load plug-in"},
      {{tone, "-o", out, "--plugin", "/lib/x86_64-linux-gnu/libm.so.6"}, 1, "not a VST3 plug-in"},
      {{tone, "-o", out, "--plugin", probe, "--preset", "Nope"}, 1, "no preset named \"Nope\"; the presets are \"Empty\""},
      {{tone, "-o", out, "--plugin", probe, "--load-state", (dir / "broken.state").string()}, 1, "did not accept the saved state"},
      {{tone, "-o", out, "--plugin", probe, "--load-state", (dir / "absent.state").string()}, 1, "cannot read the state file"},
      {{tone, "-o", (dir / "out.mp3").string(), "--plugin", probe}, 1, "use a .wav, .aiff or .flac name"},
      {{tone, "--amount", "101"}, 2, "--amount takes a number from 0 to 100"},
      {{"--what"}, 2, "unknown option --what"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RenderRun run = Render(c.args);
    // A clean refusal has to be a normal exit, not a signal, whatever message it prints.
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST_F(RenderCli, HelpListsTheOptions) {
  const RenderRun run = Render({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  // Help goes to stdout, not stderr, and the program exits with 0.
  for (const char* option : {"--amount", "--lower", "--upper", "--delta", "--learn-mode", "--preset", "--save-state",
                             "--load-state", "--report"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace vardel::host::test
