// What an open editor costs on Linux: the CPU time of the whole web-view process tree (the editor
// view program and every WebKit process it starts: web content, network, GPU/compositing) while
// the plug-in sends a spectrum frame every idle period, minus the same page left without frames.
// Measured at display scale 1 and 2, while learning runs and once the learned cuts are in use, on
// a virtual display (Xvfb) so that painting and compositing are counted too: with the view's own
// choice of WebKit's paths (plain software painting where only a software renderer is present, as
// on Xvfb), and with WebKit's accelerated compositing (its default) forced on for comparison.
//
// Each case reports cpu_with_frames, cpu_without_frames and cost, in percent of one core. The
// goal is a cost under 5 % once learning is done.
//
// EditorShownHidden runs the product's bundle in the test host vardel-editor-demo instead (its own
// X11 window, its run loop, audio playing through the instance, the editor's window of its own in
// the host's window) and reports the tree's CPU (without the host's process) while the host's
// window is shown (cpu_shown_pct) and while the host has hidden it, as a DAW hides a closed
// plug-in window (cpu_hidden_pct): the goal is under 1 % hidden.
//
// Run it alone: other load on the machine shows up in the numbers.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/ringing_signal.h"
#include "platform/webview/process_web_view.h"
#include "plugin/configuration.h"
#include "plugin/parameters.h"
#include "plugin/vardel_orvanthe.h"
#include "temporary_settings.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;
constexpr auto kMeasure = 6s;

// A virtual display for the whole program.
class VirtualDisplay {
public:
  VirtualDisplay() {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                    const_cast<char*>("-screen"), const_cast<char*>("0"), const_cast<char*>("2400x1800x24"),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
    if (::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    char text[32] = {};
    const ssize_t n = ::read(pipeFds[0], text, sizeof text - 1);
    ::close(pipeFds[0]);
    if (n > 0) display_ = ":" + std::to_string(std::atoi(text));
  }
  ~VirtualDisplay() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  const std::string& Display() const { return display_; }

private:
  pid_t pid_ = -1;
  std::string display_;
};

// Clock ticks of user and system time of every process carrying the mark in its environment.
std::map<int, long long> TreeTicks(const std::string& mark) {
  std::map<int, long long> ticks;
  DIR* proc = ::opendir("/proc");
  if (!proc) return ticks;
  const std::string needle = "VARDEL_COST_MARK=" + mark + std::string(1, '\0');
  while (const dirent* entry = ::readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream environFile("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::ostringstream environText;
    environText << environFile.rdbuf();
    const std::string environ_ = environText.str();
    if (environ_.find(needle) == std::string::npos) continue;
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::ostringstream statText;
    statText << statFile.rdbuf();
    std::string stat = statText.str();
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::atoll(field.c_str());
      if (i == 15) stime = std::atoll(field.c_str());
    }
    ticks[pid] = utime + stime;
  }
  ::closedir(proc);
  return ticks;
}

// CPU of the tree between two samples, in percent of one core over `seconds`; `leftOut` is a
// process not counted.
double TreePercent(const std::map<int, long long>& before, const std::map<int, long long>& after, double seconds,
                   int leftOut = 0) {
  long long used = 0;
  for (const auto& [pid, ticks] : after) {
    if (pid == leftOut) continue;
    const auto it = before.find(pid);
    used += ticks - (it == before.end() ? 0 : it->second);
  }
  return 100.0 * static_cast<double>(used) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
}

class EditorSession {
public:
  EditorSession(const std::string& display, int scale, const char* acceleration, const std::string& mark) {
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("GDK_SCALE", std::to_string(scale).c_str(), 1);
    if (acceleration) ::setenv("VARDEL_EDITOR_VIEW_ACCELERATION", acceleration, 1);
    else ::unsetenv("VARDEL_EDITOR_VIEW_ACCELERATION");
    ::setenv("VARDEL_COST_MARK", mark.c_str(), 1);
    plugin_ = vardel::NewPluginInstance(vardel::InstanceInfo{});
    plugin_->SetChannelConnections(2, 2);
    plugin_->SetSampleRate(kSampleRate);
    plugin_->SetBlockSize(kBlock);
    plugin_->ResetProcessing();
    for (auto& channel : in_) channel.assign(kBlock, 0.0);
    for (auto& channel : out_) channel.assign(kBlock, 0.0);
    vardel::webview::ViewProcessOptions options;
    options.program = VARDEL_EDITOR_VIEW_PROGRAM;
    options.width = vardel::kEditorWidth;
    options.height = vardel::kEditorHeight;
    options.title = std::string(vardel::kPluginName);
    view_ = vardel::webview::ProcessWebView::Start(options);
    ::unsetenv("VARDEL_COST_MARK");
    if (view_) plugin_->AttachWebView(view_.get());
  }
  ~EditorSession() {
    plugin_->StopIdleTicks();
    plugin_->DetachWebView();
  }
  vardel::VardelOrvanthe& Plugin() { return *plugin_; }
  bool Connected() const { return view_ && view_->IsConnected(); }

  // Serves the view and plays audio in real time for `duration`, ticking the idle timer when
  // `frames` is set, as a host's run loop would.
  void Run(Clock::duration duration, bool frames) {
    const auto end = Clock::now() + duration;
    const auto blockPeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kBlock / kSampleRate));
    const auto tickPeriod = std::chrono::milliseconds(vardel::kIdleTimerPeriodMs);
    while (Clock::now() < end && Connected()) {
      const auto now = Clock::now();
      if (now >= nextBlock_) {
        Process();
        nextBlock_ += blockPeriod;
        if (nextBlock_ < now) nextBlock_ = now + blockPeriod;
      }
      if (now >= nextTick_) {
        view_->OnTick();  // the editor's timer serves the view as well
        if (frames) plugin_->OnIdleTick();
        nextTick_ = now + tickPeriod;
      }
      const auto next = std::min(nextBlock_, nextTick_);
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
      pollfd p{view_->Fd(), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::max<long long>(wait, 0))) > 0) view_->OnReadable();
    }
  }

private:
  void Process() {
    for (std::size_t i = 0; i < kBlock; ++i) in_[0][i] = in_[1][i] = signal_.Next();
    double* in[2] = {in_[0].data(), in_[1].data()};
    double* out[2] = {out_[0].data(), out_[1].data()};
    plugin_->ProcessAudioBlock(in, out, kBlock);
  }

  std::unique_ptr<vardel::VardelOrvanthe> plugin_;
  std::unique_ptr<vardel::webview::ProcessWebView> view_;
  vardel::host::RingingSignal signal_{kSampleRate};
  std::vector<double> in_[2], out_[2];
  Clock::time_point nextBlock_ = Clock::now();
  Clock::time_point nextTick_ = Clock::now();
};

void EditorCost(benchmark::State& state) {
  static VirtualDisplay display;
  const int scale = static_cast<int>(state.range(0));
  const bool learning = state.range(1) != 0;
  // 0: the view's own choice; 1: accelerated compositing forced on.
  const char* const accelerations[] = {nullptr, "on"};
  const char* acceleration = accelerations[state.range(2)];
  if (display.Display().empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  for (auto _ : state) {
    const std::string mark = std::to_string(::getpid()) + "-" + std::to_string(scale) + "-" + std::to_string(learning);
    EditorSession session(display.Display(), scale, acceleration, mark);
    auto& plugin = session.Plugin();
    if (learning) {
      // "From Play to Stop" with the transport playing: learning runs for the whole measurement.
      plugin.SetTransportPlaying(true);
      plugin.GetParam(vardel::kParamLearnMode)->Set(1.0);
      plugin.HandleParamChange(vardel::kParamLearnMode, vardel::kChangeFromHost, -1);
    }
    // The page loads and, without frames, settles; "Auto" learns meanwhile (about ten seconds).
    session.Run(learning ? 4s : 14s, true);
    if (!session.Connected()) {
      state.SkipWithError("the editor view program ended");
      return;
    }
    auto t0 = TreeTicks(mark);
    auto c0 = Clock::now();
    session.Run(kMeasure, false);
    const double without = TreePercent(t0, TreeTicks(mark), std::chrono::duration<double>(Clock::now() - c0).count());
    t0 = TreeTicks(mark);
    c0 = Clock::now();
    session.Run(kMeasure, true);
    const double with = TreePercent(t0, TreeTicks(mark), std::chrono::duration<double>(Clock::now() - c0).count());
    state.counters["cpu_with_frames_pct"] = with;
    state.counters["cpu_without_frames_pct"] = without;
    state.counters["cost_pct"] = with - without;
    state.counters["processes"] = static_cast<double>(TreeTicks(mark).size());
  }
}

// WebKit composites through OpenGL by default; without a GPU (as on Xvfb) that is Mesa's software
// renderer, which the view avoids there. The forced cases show what that path would cost.
BENCHMARK(EditorCost)
    ->ArgNames({"scale", "learning", "acceleration"})
    ->Args({1, 1, 0})
    ->Args({1, 0, 0})
    ->Args({2, 1, 0})
    ->Args({2, 0, 0})
    ->Args({1, 0, 1})
    ->Args({2, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The test host with one instance whose editor is open, told what to do through its standard input.
class DemoHost {
public:
  DemoHost(const std::string& display, const std::string& mark) {
    // A host that has ended shows as a failed write, not as a signal that ends the benchmark.
    ::signal(SIGPIPE, SIG_IGN);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("GDK_SCALE", "1", 1);
    ::unsetenv("VARDEL_EDITOR_VIEW_ACCELERATION");
    ::setenv("VARDEL_COST_MARK", mark.c_str(), 1);
    int commands[2];
    if (::pipe(commands) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, commands[0], 0);
    posix_spawn_file_actions_addclose(&actions, commands[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(VARDEL_EDITOR_DEMO), nullptr};
    if (::posix_spawn(&pid_, VARDEL_EDITOR_DEMO, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::unsetenv("VARDEL_COST_MARK");
    ::close(commands[0]);
    commands_ = commands[1];
  }
  ~DemoHost() {
    Command("quit");
    if (commands_ >= 0) ::close(commands_);
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  DemoHost(const DemoHost&) = delete;
  DemoHost& operator=(const DemoHost&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  void Command(const std::string& line) {
    const std::string text = line + "\n";
    if (commands_ >= 0 && ::write(commands_, text.data(), text.size()) < 0) {
      ::close(commands_);
      commands_ = -1;
    }
  }

private:
  pid_t pid_ = -1;
  int commands_ = -1;
};

void EditorShownHidden(benchmark::State& state) {
  static VirtualDisplay display;
  if (display.Display().empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  for (auto _ : state) {
    const vardel::bench::TemporarySettings settings;
    const std::string mark = std::to_string(::getpid()) + "-shown-hidden";
    DemoHost host(display.Display(), mark);
    // The page loads and "Auto" learns from the host's test signal (about ten seconds).
    std::this_thread::sleep_for(14s);
    const auto measure = [&] {
      const auto t0 = TreeTicks(mark);
      const auto c0 = Clock::now();
      std::this_thread::sleep_for(kMeasure);
      return TreePercent(t0, TreeTicks(mark), std::chrono::duration<double>(Clock::now() - c0).count(), host.Pid());
    };
    const double shown = measure();
    host.Command("hide 0");
    std::this_thread::sleep_for(1s);  // the page settles once it is hidden
    const double hidden = measure();
    if (!host.Running() || TreeTicks(mark).size() < 2) {
      state.SkipWithError("the test host or its editor ended");
      return;
    }
    state.counters["cpu_shown_pct"] = shown;
    state.counters["cpu_hidden_pct"] = hidden;
    state.counters["processes"] = static_cast<double>(TreeTicks(mark).size() - 1);
  }
}

BENCHMARK(EditorShownHidden)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
