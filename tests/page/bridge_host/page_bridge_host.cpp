// page_bridge_host: one real VardelOrvanthe with its editor bridge, driven line by line, so that a
// browser test can put the real page in front of the real plug-in.
//
//   page_bridge_host --settings-root <absolute folder>
//
// The settings folder is <folder>/VardelOrvanthe (the host points XDG_DATA_HOME there before the
// plug-in exists), so nothing ever touches the user's own presets or preferences.
//
// stdin: one JSON object per line, {"op": ..., "id": ...}. Every line is answered, once its effect
// has been carried out, with {"event":"done","id":...} (plus the op's result) or
// {"event":"error","id":...,"what":...}; anything the plug-in sent to the page meanwhile precedes
// that answer on stdout (see line_web_view.h for those lines).
//   ready                      the web view exists and can load a page (the plug-in loads its page)
//   loaded                     the page finished loading
//   message  json              the page posted this JSON text through IPlugSendMsg
//   tick     count             idle timer ticks (each ends in a spectrum frame)
//   process  seconds           that much of the test signal through the plug-in, in blocks
//   param    index             answers "plain" and "normalized" of the parameter
//   host-param index normalized  host automation, echoed to the page as the edit controller does
//   bands                      answers the enabled bands: [{"frequency","gain"}...]
//   quit                       ends the program (so does the end of stdin)
//
// The test signal is noise through narrow resonators (frequencies and seed in the first line,
// {"event":"started",...}), processed on this same thread between the commands: the commands
// arrive in order, so a test knows exactly what the plug-in has heard when it asks.

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "line_web_view.h"
#include "plugin/configuration.h"
#include "plugin/parameters.h"
#include "plugin/vardel_orvanthe.h"
#include "resonant_noise.h"

namespace {

using nlohmann::json;
using vardel::test::LineWebView;
using vardel::test::WriteJsonLine;

constexpr double kSampleRate = 48000.0;
constexpr std::int32_t kBlockSize = 512;
constexpr std::uint32_t kSignalSeed = 20261212;
// Well apart, inside the default limits, each learned as a band of its own (as in the plug-in's
// own processing tests), and between the harmonics of the signal's 150 Hz tone, which learning
// never cuts.
const std::vector<double> kResonancesHz = {1000.0, 3100.0, 7000.0};
// One call never holds the browser side up for long.
constexpr double kMaxSecondsPerCall = 60.0;
constexpr int kMaxTicksPerCall = 10000;

class BridgeHost {
public:
  BridgeHost()
      : view_(std::cout),
        plugin_(vardel::NewPluginInstance(vardel::InstanceInfo{})),
        source_(kSampleRate, kResonancesHz, kSignalSeed) {
    plugin_->SetChannelConnections(2, 2);
    plugin_->SetSampleRate(kSampleRate);
    plugin_->SetBlockSize(kBlockSize);
    plugin_->ResetProcessing();
    for (auto& channel : in_) channel.assign(kBlockSize, 0.0);
    for (auto& channel : out_) channel.assign(kBlockSize, 0.0);
    plugin_->AttachWebView(&view_);
  }

  ~BridgeHost() {
    // The idle timer stops before the plug-in goes, as a real editor's does.
    plugin_->StopIdleTicks();
    plugin_->DetachWebView();
  }

  BridgeHost(const BridgeHost&) = delete;
  BridgeHost& operator=(const BridgeHost&) = delete;

  // Carries out one command; the result's members join the "done" answer. Throws for a bad command.
  json Run(const json& command, bool& quit) {
    const std::string op = command.at("op").get<std::string>();
    if (op == "ready") {
      view_.ReportReady();
    } else if (op == "loaded") {
      view_.ReportPageLoaded();
    } else if (op == "message") {
      view_.PostMessage(command.at("json").get<std::string>());
    } else if (op == "tick") {
      const int count = command.value("count", 1);
      if (count < 0 || count > kMaxTicksPerCall) throw std::invalid_argument("tick count out of range");
      for (int i = 0; i < count; ++i) plugin_->OnIdleTick();
    } else if (op == "process") {
      const double seconds = command.at("seconds").get<double>();
      if (!(seconds >= 0.0 && seconds <= kMaxSecondsPerCall)) throw std::invalid_argument("seconds out of range");
      Process(seconds);
    } else if (op == "param") {
      const vardel::IParam& param = *plugin_->GetParam(ParamIndex(command));
      return {{"plain", param.Value()}, {"normalized", param.GetNormalized()}};
    } else if (op == "host-param") {
      const std::int32_t index = ParamIndex(command);
      const double normalized = command.at("normalized").get<double>();
      plugin_->SetParameterValueFromHost(index, normalized, -1);
      plugin_->SendParamValueToPage(index, true, normalized);
    } else if (op == "bands") {
      return {{"bands", Bands()}};
    } else if (op == "quit") {
      quit = true;
    } else {
      throw std::invalid_argument("unknown op " + op);
    }
    return json::object();
  }

  json Started() const {
    return {{"event", "started"},
            {"sampleRate", kSampleRate},
            {"blockSize", kBlockSize},
            {"resonances", kResonancesHz},
            {"seed", kSignalSeed}};
  }

private:
  std::int32_t ParamIndex(const json& command) const {
    const auto index = command.at("index").get<std::int32_t>();
    if (!plugin_->GetParam(index)) throw std::invalid_argument("no such parameter");
    return index;
  }

  void Process(double seconds) {
    const auto blocks = static_cast<std::int64_t>(seconds * kSampleRate / kBlockSize + 0.5);
    double* inputs[2] = {in_[0].data(), in_[1].data()};
    double* outputs[2] = {out_[0].data(), out_[1].data()};
    for (std::int64_t b = 0; b < blocks; ++b) {
      source_.Fill(in_[0].data(), kBlockSize);
      in_[1] = in_[0];
      plugin_->ProcessAudioBlock(inputs, outputs, kBlockSize);
    }
  }

  json Bands() const {
    json bands = json::array();
    for (const auto& band : plugin_->TakeLearnedStateSnapshot().bands) {
      if (band.enabled) bands.push_back({{"frequency", band.frequency}, {"gain", band.gainDb}});
    }
    return bands;
  }

  LineWebView view_;  // outlives the plug-in's use of it: the plug-in detaches first
  std::unique_ptr<vardel::VardelOrvanthe> plugin_;
  vardel::test::ResonantNoise source_;
  std::vector<double> in_[2];
  std::vector<double> out_[2];
};

int Usage() {
  std::cerr << "usage: page_bridge_host --settings-root <absolute folder>\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc != 3 || std::string(argv[1]) != "--settings-root") return Usage();
  const std::filesystem::path root = argv[2];
  std::error_code error;
  if (!root.is_absolute() || !std::filesystem::is_directory(root, error)) {
    std::cerr << "page_bridge_host: the settings root must be an existing absolute folder\n";
    return 2;
  }
  ::setenv("XDG_DATA_HOME", root.c_str(), 1);

  try {
    BridgeHost host;
    json started = host.Started();
    started["settingsFolder"] = (root / std::string(vardel::kPluginName)).string();
    WriteJsonLine(std::cout, started);

    std::string line;
    bool quit = false;
    while (!quit && std::getline(std::cin, line)) {
      if (line.empty()) continue;
      json id = nullptr;
      try {
        const json command = json::parse(line);
        id = command.value("id", json(nullptr));
        json answer = host.Run(command, quit);
        answer["event"] = "done";
        answer["id"] = id;
        WriteJsonLine(std::cout, answer);
      } catch (const std::exception& e) {
        WriteJsonLine(std::cout, {{"event", "error"}, {"id", id}, {"what", e.what()}});
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "page_bridge_host: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
