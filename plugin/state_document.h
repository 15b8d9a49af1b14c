#pragma once
// The JSON document inside the plug-in's state chunk, as text: written from a snapshot of the
// parameters and bands, and read into a plan of what to apply. Reading needs no access to the
// plug-in, so it runs before (and outside) the short phase in which the plug-in applies the plan.
//
// Text form: compact, object members in ascending byte order of their keys, doubles in the shortest
// form that reads back to the same double (whole values as 1000.0), non-finite numbers as null.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vardel {

// One band as the state holds it.
struct StateFilterEntry {
  bool enabled = false;       // "e"
  std::int32_t frequency = 0; // "f", whole hertz
  double learnedGain = 0.0;   // "g", dB before scaling by "Effect amount"
  double q = 0.0;             // "q"
};

struct StateParamEntry {
  std::string_view name;  // "name"
  double value = 0.0;     // "value", plain
};

std::string WriteStateDocument(std::span<const StateParamEntry> params, std::span<const StateFilterEntry> filters,
                               bool filtersSetup, std::string_view version);

// What a document asks for, in the order it must be applied. Reading stops at the first fault and
// leaves complete false; the caller then applies none of it.
struct StateReadPlan {
  std::vector<std::pair<std::int32_t, double>> paramValues;  // (index, raw value), later entries win
  std::optional<bool> filtersSetup;
  std::vector<StateFilterEntry> filters;  // bands 0..size-1; only when filtersSetup is true
  bool complete = false;
};

// paramNames: the parameters' names in index order; entries are matched byte for byte.
// bandCount: how many "filters" entries a document with "filtersSetup" true must hold.
StateReadPlan ReadStateDocument(std::string_view text, std::span<const std::string_view> paramNames,
                                std::size_t bandCount);

}  // namespace vardel
