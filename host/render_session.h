#pragma once
// Runs one file through the plug-in the way a DAW session would: the file plays with the
// transport running while the plug-in learns (again and again in "Auto" until it has learned
// enough), then the transport stops and the file renders through the learned cuts.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/audio_file.h"
#include "host/hosted_plugin.h"

namespace vardel::host {

class SessionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Called with a phase name and the fraction of it done.
using ProgressFn = std::function<void(const std::string& phase, double fraction)>;

class RenderSession {
public:
  // Throws SessionError when the plug-in refuses the layout or the set-up.
  RenderSession(const Vst3Module& module, const AudioData& input, int blockSize);

  void LoadState(const std::vector<uint8_t>& bytes);         // throws SessionError
  void SelectPreset(const std::string& name);                // throws SessionError
  void SetPlain(const std::string& title, double plain);     // throws SessionError
  void SetText(const std::string& title, const std::string& text);  // throws SessionError

  // Plays the file with the transport running, then (in "From Play to Stop") stops it; returns the
  // passes played (0 when the loaded state already holds learned cuts).
  int Learn(const ProgressFn& progress);
  AudioData Render(const ProgressFn& progress);
  std::vector<uint8_t> State();
  // Seconds of audio processed so far.
  double ProcessedSeconds() const { return processedSeconds_; }

private:
  v3_param_id ParameterId(const std::string& title) const;
  void PlayOnce(bool playing, AudioData* output, const std::string& phase, const ProgressFn& progress);
  bool LearningComplete();
  // Stops the transport for long enough that "From Play to Stop" takes it as a stop.
  void Stop();

  HostedPlugin plugin_;
  const AudioData& input_;
  int blockSize_;
  double processedSeconds_ = 0.0;
  bool stateHadLearnedCuts_ = false;
};

}  // namespace vardel::host
