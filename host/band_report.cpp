/*
 * Reads the plug-in's saved host state, a 4-byte length followed by that many bytes of JSON, into
 * a LearnedState, and renders it as a JSON report or a text table. Parameters are matched by their
 * display names; filters that are disabled or carry no cut are dropped, and the rest are sorted by
 * frequency. Malformed input of any kind yields nullopt instead of an exception.
 */
#include "host/band_report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vardel::host {

std::optional<LearnedState> ReadLearnedState(const std::vector<uint8_t>& hostState) {
  if (hostState.size() < 4) return std::nullopt;
  int32_t length = 0;
  // The length is read in the machine's byte order and must fit in the bytes after it: a 10-byte
  // buffer allows at most 6.
  std::memcpy(&length, hostState.data(), 4);
  if (length <= 0 || static_cast<std::size_t>(length) > hostState.size() - 4) return std::nullopt;
  // Parsing without exceptions: invalid JSON gives a discarded value, which the object check below
  // rejects.
  const auto doc = nlohmann::json::parse(hostState.begin() + 4, hostState.begin() + 4 + length, nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  LearnedState state;
  try {
    state.learningComplete = doc.value("filtersSetup", false);
    if (doc.contains("params") && doc["params"].is_array()) {
      for (const auto& p : doc["params"]) {
        const std::string name = p.value("name", "");
        const double value = p.value("value", 0.0);
        // Unknown names are ignored and a later duplicate overwrites an earlier one; Delta and
        // Learn mode count as on from 0.5.
        if (name == "Effect amount") state.effectAmount = value;
        else if (name == "Lower Limit") state.lowerLimit = value;
        else if (name == "Upper Limit") state.upperLimit = value;
        else if (name == "Delta") state.delta = value >= 0.5;
        else if (name == "Learn mode") state.learnMode = value >= 0.5 ? "From Play to Stop" : "Auto";
      }
    }
    // Effect amount is a percentage: 50 gives 0.5, while 150 clamps to 1 and -20 to 0.
    const double amount = std::clamp(state.effectAmount / 100.0, 0.0, 1.0);
    if (doc.contains("filters") && doc["filters"].is_array()) {
      for (const auto& f : doc["filters"]) {
        if (!f.value("e", false)) continue;
        LearnedBand band;
        band.frequency = f.value("f", 0.0);
        band.q = f.value("q", 0.0);
        band.learnedCut = f.value("g", 0.0);
        // Written as a negated comparison so that a NaN gain is dropped along with zero and
        // positive gains.
        if (!(band.learnedCut < 0.0)) continue;
        // For example, a -12 dB cut at Effect amount 50 applies -6 dB.
        band.appliedGain = band.learnedCut * amount;
        // Strict on both sides: a band exactly at either limit counts as outside.
        band.inRange = state.lowerLimit < band.frequency && band.frequency < state.upperLimit;
        state.bands.push_back(band);
      }
    }
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a member of another type than ours
  }
  std::sort(state.bands.begin(), state.bands.end(),
            [](const LearnedBand& a, const LearnedBand& b) { return a.frequency < b.frequency; });
  return state;
}

std::string LearnedStateJson(const std::optional<LearnedState>& learned, nlohmann::json members) {
  // A members value that is not an object is replaced by an empty object so that keys can be
  // added.
  nlohmann::json doc = members.is_object() ? std::move(members) : nlohmann::json::object();
  if (!learned) return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  const LearnedState& state = *learned;
  // Keys of the learned state overwrite any given member of the same name.
  doc["learningComplete"] = state.learningComplete;
  doc["effectAmount"] = state.effectAmount;
  doc["lowerLimit"] = state.lowerLimit;
  doc["upperLimit"] = state.upperLimit;
  doc["delta"] = state.delta;
  doc["learnMode"] = state.learnMode;
  doc["bands"] = nlohmann::json::array();
  for (const LearnedBand& b : state.bands) {
    doc["bands"].push_back({{"frequency", b.frequency},
                            {"q", b.q},
                            {"learnedCut", b.learnedCut},
                            {"appliedGain", b.appliedGain},
                            {"inRange", b.inRange}});
  }
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string LearnedStateTable(const LearnedState& state) {
  std::string out;
  char line[160];
  // snprintf truncates an over-long line to fit the 160-byte buffer.
  std::snprintf(line, sizeof line, "%zu learned cut%s%s (Effect amount %.1f %%, limits %.1f to %.1f Hz)\n",
                state.bands.size(), state.bands.size() == 1 ? "" : "s",
                state.learningComplete ? "" : ", learning not complete", state.effectAmount, state.lowerLimit,
                state.upperLimit);
  out += line;
  // The column header appears only when at least one band row follows.
  if (!state.bands.empty()) out += "  frequency Hz        Q   learned dB   applied dB\n";
  for (const LearnedBand& b : state.bands) {
    // The frequency is shown rounded to whole hertz.
    std::snprintf(line, sizeof line, "  %12.0f %8.2f %12.2f %12.2f%s\n", b.frequency, b.q, b.learnedCut,
                  b.appliedGain, b.inRange ? "" : "   (outside the limits)");
    out += line;
  }
  return out;
}

}  // namespace vardel::host
