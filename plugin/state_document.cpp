#include "plugin/state_document.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "plugin/json_numbers.h"

namespace vardel {

using nlohmann::json;

namespace {

// The text is assembled by hand, in the key order of the text form, with the JSON library's own
// number and string writer for each scalar. A library document would free its members with
// allocations of its own, which ends the process if memory runs out while a plug-in is constructed.
void AppendNumber(std::string& text, double value) { text += json(value).dump(); }

void AppendString(std::string& text, std::string_view value) {
  text += json(std::string(value)).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string WriteStateDocument(std::span<const StateParamEntry> params, std::span<const StateFilterEntry> filters,
                               bool filtersSetup, std::string_view version) {
  std::string text;
  text.reserve(64 + 48 * filters.size() + 48 * params.size());
  text += "{\"filters\":[";
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const StateFilterEntry& filter = filters[i];
    text += i ? ",{\"e\":" : "{\"e\":";
    text += filter.enabled ? "true" : "false";
    text += ",\"f\":";
    AppendNumber(text, static_cast<double>(filter.frequency));
    text += ",\"g\":";
    AppendNumber(text, filter.learnedGain);
    text += ",\"q\":";
    AppendNumber(text, filter.q);
    text += "}";
  }
  text += "],\"filtersSetup\":";
  text += filtersSetup ? "true" : "false";
  text += ",\"params\":[";
  for (std::size_t i = 0; i < params.size(); ++i) {
    text += i ? ",{\"name\":" : "{\"name\":";
    AppendString(text, params[i].name);
    text += ",\"value\":";
    AppendNumber(text, params[i].value);
    text += "}";
  }
  text += "],\"version\":";
  AppendString(text, version);
  text += "}";
  return text;
}

namespace {

// A bell band turns its output into NaN for a Q this close to zero or a cut this deep, and stays
// poisoned. The plug-in never writes such values; a damaged project or preset file could, so they
// are pulled back to the nearest harmless value.
constexpr double kSmallestBandQ = 1e-4;
constexpr double kDeepestLearnedCutDb = -240.0;

double SafeBandQ(double q) noexcept {
  if (q > -kSmallestBandQ && q < kSmallestBandQ) return q < 0.0 ? -kSmallestBandQ : kSmallestBandQ;
  return q;
}

// Reads one "filters" entry; nullopt when a member is missing or of another type.
std::optional<StateFilterEntry> ReadFilterEntry(const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto e = entry.find("e");
  const auto f = entry.find("f");
  const auto q = entry.find("q");
  const auto g = entry.find("g");
  if (e == entry.end() || f == entry.end() || q == entry.end() || g == entry.end()) return std::nullopt;
  if (!e->is_boolean() || !q->is_number() || !g->is_number()) return std::nullopt;
  const std::optional<std::int32_t> frequency = JsonWholeNumber(*f);
  if (!frequency) return std::nullopt;
  return StateFilterEntry{e->get<bool>(), *frequency, std::max(g->get<double>(), kDeepestLearnedCutDb),
                          SafeBandQ(q->get<double>())};
}

}  // namespace

StateReadPlan ReadStateDocument(std::string_view text, std::span<const std::string_view> paramNames,
                                std::size_t bandCount) {
  StateReadPlan plan;
  const json document = json::parse(text.begin(), text.end(), nullptr, false);
  if (!document.is_object()) return plan;  // not JSON (discarded), or not an object

  const auto params = document.find("params");
  const bool noParams = params == document.end() || params->is_null() || (params->is_object() && params->empty());
  if (!noParams) {
    if (!params->is_array()) return plan;
    for (const json& entry : *params) {
      if (!entry.is_object()) return plan;
      const auto name = entry.find("name");
      if (name == entry.end() || !name->is_string()) return plan;
      const auto& nameText = name->get_ref<const std::string&>();
      for (std::size_t i = 0; i < paramNames.size(); ++i) {
        if (nameText != paramNames[i]) continue;
        const auto value = entry.find("value");
        if (value == entry.end() || !value->is_number()) return plan;
        plan.paramValues.emplace_back(static_cast<std::int32_t>(i), value->get<double>());
      }
    }
  }

  const auto filtersSetup = document.find("filtersSetup");
  if (filtersSetup == document.end() || !filtersSetup->is_boolean()) return plan;
  plan.filtersSetup = filtersSetup->get<bool>();

  if (*plan.filtersSetup) {
    const auto filters = document.find("filters");
    if (filters == document.end() || !filters->is_array()) return plan;
    for (std::size_t band = 0; band < bandCount; ++band) {
      if (band >= filters->size()) return plan;
      const std::optional<StateFilterEntry> entry = ReadFilterEntry((*filters)[band]);
      if (!entry) return plan;
      plan.filters.push_back(*entry);
    }
  }
  plan.complete = true;
  return plan;
}

}  // namespace vardel
