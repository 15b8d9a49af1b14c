#pragma once
// What the plug-in learned, read from its host state: the state document lists every band
// (frequency, Q, learned cut, enabled) and the parameter values.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vardel::host {

struct LearnedBand {
  double frequency = 0.0;    // hertz
  double q = 0.0;
  double learnedCut = 0.0;   // dB, before "Effect amount"
  double appliedGain = 0.0;  // dB, learned cut times "Effect amount"
  bool inRange = false;      // strictly between the two limits: it filters
};

struct LearnedState {
  bool learningComplete = false;
  double effectAmount = 0.0;
  double lowerLimit = 0.0;
  double upperLimit = 0.0;
  bool delta = false;
  std::string learnMode;
  std::vector<LearnedBand> bands;  // enabled bands with a cut, lowest frequency first
};

// nullopt when the bytes hold no readable state document.
std::optional<LearnedState> ReadLearnedState(const std::vector<uint8_t>& hostState);

// The machine-readable report: the given members (an object: facts of the run) and, when a state
// was read, {"bands":[{"appliedGain","frequency","inRange","learnedCut","q"}], "effectAmount",
// "learningComplete", ...}. Text that is not UTF-8 (a path's bytes) is written with U+FFFD in place.
std::string LearnedStateJson(const std::optional<LearnedState>& state, nlohmann::json members);

// A short table for people.
std::string LearnedStateTable(const LearnedState& state);

}  // namespace vardel::host
