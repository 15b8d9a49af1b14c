#include "plugin/state_document.h"

#include <nlohmann/json.hpp>

#include "plugin/json_numbers.h"

namespace vardel {

using nlohmann::json;

std::string WriteStateDocument(std::span<const StateParamEntry> params, std::span<const StateFilterEntry> filters,
                               bool filtersSetup, std::string_view version) {
  json document = json::object();
  json& paramArray = document["params"] = json::array();
  for (const StateParamEntry& param : params) {
    paramArray.push_back(json{{"name", std::string(param.name)}, {"value", param.value}});
  }
  document["version"] = std::string(version);
  json& filterArray = document["filters"] = json::array();
  for (const StateFilterEntry& filter : filters) {
    filterArray.push_back(json{{"f", static_cast<double>(filter.frequency)},
                               {"q", filter.q},
                               {"g", filter.learnedGain},
                               {"e", filter.enabled}});
  }
  document["filtersSetup"] = filtersSetup;
  // json's object keeps its keys sorted, which gives the byte order of keys the text form needs.
  return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {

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
  return StateFilterEntry{e->get<bool>(), *frequency, g->get<double>(), q->get<double>()};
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
