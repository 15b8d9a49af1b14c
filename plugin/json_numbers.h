#pragma once
// Reading JSON values the lenient way the plug-in's files and messages are read.

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace vardel {

// A whole number from a JSON value: integers as they are, floating values truncated toward zero,
// true and false as 1 and 0; results beyond the int32 range saturate (a damaged file must not make
// the conversion undefined). nullopt for every other type.
std::optional<std::int32_t> JsonWholeNumber(const nlohmann::json& value) noexcept;

}  // namespace vardel
