// vardel-render: runs VardelOrvanthe on an audio file through the VST3 binary interface.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "host/audio_file.h"
#include "host/band_report.h"
#include "host/render_options.h"
#include "host/render_session.h"
#include "host/test_signal.h"
#include "host/vst3_module.h"

namespace fs = std::filesystem;
using namespace vardel::host;

namespace {

// Exit status 2 means the command line could not be parsed; status 1 means an exception escaped
// Run.
constexpr int kUsageError = 2;
constexpr int kFailure = 1;

// Draws a 30-cell bar on standard error and redraws it in place with a carriage return. It draws
// only when enabled and when standard error is a terminal.
class ProgressBar {
public:
  explicit ProgressBar(bool enabled) : enabled_(enabled && isatty(STDERR_FILENO)) {}
  ~ProgressBar() { Finish(); }
  void Update(const std::string& phase, double fraction) {
    if (!enabled_) return;
    const int filled = static_cast<int>(fraction * 30.0);
    // The bar is redrawn only when the phase or the number of filled cells changes. For example,
    // fraction 0.5 fills 15 cells and prints 50%.
    if (phase == phase_ && filled == filled_) return;
    phase_ = phase;
    filled_ = filled;
    std::fprintf(stderr, "\r%-20s [%s%s] %3d%%", phase.c_str(), std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(30 - filled), '.').c_str(), static_cast<int>(fraction * 100.0));
    shown_ = true;
  }
  // The escape sequence clears the line, so later output starts on an empty line. The destructor
  // calls Finish too, so the bar is erased even when Run exits through an exception.
  void Finish() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

private:
  bool enabled_;
  bool shown_ = false;
  std::string phase_;
  // Because no real fraction fills -1 cells, the first Update always draws.
  int filled_ = -1;
};

// Tries the bundle beside the executable's parent directory, then beside the executable, with the
// path taken from /proc/self/exe. If that link cannot be read, neither location is used. The last
// fallback is ~/.vst3, or a relative .vst3 path when HOME is unset; that path is returned without
// checking that it exists.
fs::path DefaultPlugin() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  for (const fs::path& candidate : {self.parent_path().parent_path() / "VardelOrvanthe.vst3", self.parent_path() / "VardelOrvanthe.vst3"}) {
    if (!ec && fs::exists(candidate)) return candidate;
  }
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "") / ".vst3" / "VardelOrvanthe.vst3";
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read the state file '" + path.string() + "'");
  // Reads the whole file as raw bytes.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes, const char* what) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream is checked after the write, so a failure to open and a failure to write both raise
  // this error.
  if (!file) throw std::runtime_error(std::string("cannot write the ") + what + " '" + path.string() + "'");
}


// Explicit options are applied after the loaded state and the preset, so they override both.
// Learning runs before rendering because the render uses the cuts learned in those passes.
int Run(const RenderOptions& options) {
  ProgressBar bar(options.progress);
  const auto progress = [&](const std::string& phase, double fraction) { bar.Update(phase, fraction); };

  AudioData input;
  fs::path inputName;
  if (options.input) {
    inputName = *options.input;
    input = ReadAudioFile(inputName);
  } else {
    const NoteSignal note = DemoNote();
    // Six seconds at 48000 Hz, written beside the output as <stem>-input.wav so the same input can
    // be rendered again.
    input = MakeNoteSignal(48000.0, 6.0, note);
    inputName = options.output.parent_path() / (options.output.stem().string() + "-input.wav");
    WriteAudioFile(inputName, input);
    std::cerr << "synthesised " << input.Seconds() << " s of a " << note.fundamental << " Hz note with "
              << note.harmonics << " harmonics and resonances at";
    for (double hz : note.resonances) std::cerr << " " << hz;
    std::cerr << " Hz into " << inputName.string() << "\n";
  }
  if (input.ChannelCount() > 2)
    throw std::runtime_error("'" + inputName.string() + "' has " + std::to_string(input.ChannelCount()) +
                             " channels; VardelOrvanthe takes mono or stereo");
  if (input.Frames() == 0) throw std::runtime_error("'" + inputName.string() + "' holds no audio");

  // The module is declared before the session, so it outlives it. It is opened only after the
  // input has passed its checks.
  const Vst3Module module(options.plugin.value_or(DefaultPlugin()));
  RenderSession session(module, input, options.blockSize);
  if (options.loadState) session.LoadState(ReadBytes(*options.loadState));
  if (options.preset) session.SelectPreset(*options.preset);
  if (options.effectAmount) session.SetPlain("Effect amount", *options.effectAmount);
  if (options.lowerLimit) session.SetPlain("Lower Limit", *options.lowerLimit);
  if (options.upperLimit) session.SetPlain("Upper Limit", *options.upperLimit);
  if (options.learnMode) session.SetText("Learn mode", *options.learnMode);
  if (options.delta) session.SetText("Delta", *options.delta ? "on" : "off");

  // The timing covers only learning and rendering, not file reading, module loading or writing.
  const auto started = std::chrono::steady_clock::now();
  const int passes = session.Learn(progress);
  const AudioData output = session.Render(progress);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  bar.Finish();

  WriteAudioFile(options.output, output);
  // The state is taken after rendering, and the report is built from that same state.
  const std::vector<uint8_t> state = session.State();
  if (options.saveState) WriteBytes(*options.saveState, std::string(state.begin(), state.end()), "state file");

  const auto learned = ReadLearnedState(state);
  // Speed is seconds of audio processed per wall-clock second; for example, 12 s of audio in 0.5 s
  // gives 24x.
  const double speed = wall > 0 ? session.ProcessedSeconds() / wall : 0.0;
  if (options.report) {
    const nlohmann::json run = {{"input", inputName.string()},       {"output", options.output.string()},
                                {"sampleRate", input.sampleRate},    {"channels", input.ChannelCount()},
                                {"learningPasses", passes},          {"realtimeFactor", speed}};
    const std::string json = LearnedStateJson(learned, run);
    // With "-", standard output carries only the JSON: the table and the "wrote" line are
    // suppressed below.
    if (*options.report == "-") std::cout << json;
    else WriteBytes(*options.report, json, "report");
  }
  if (!options.report || *options.report != "-") {
    if (learned) std::cout << LearnedStateTable(*learned);
    std::cout << "wrote " << options.output.string() << "\n";
  }
  std::cout.flush();  // the table before the notes, also when both go to one pipe
  if (learned && !learned->learningComplete)
    std::cerr << "note: learning had not completed; the audio passed without cuts\n";
  std::fprintf(stderr, "processed %.1f s of audio (%d learning pass%s and the render) in %.2f s: %.1fx real time\n",
               session.ProcessedSeconds(), passes, passes == 1 ? "" : "es", wall, speed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // argv[0] is skipped, so only the options and the input reach the parser.
    const auto parsed = ParseRenderOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* message = std::get_if<std::string>(&parsed)) {
      std::cerr << "vardel-render: " << *message << "\n(vardel-render --help lists the options)\n";
      return kUsageError;
    }
    const auto& options = std::get<RenderOptions>(parsed);
    // Help wins over every other option, prints the usage text and exits with 0.
    if (options.help) {
      std::cout << RenderUsage();
      return 0;
    }
    return Run(options);
  } catch (const std::exception& e) {
    std::cerr << "\nvardel-render: " << e.what() << "\n";
    return kFailure;
  }
}
