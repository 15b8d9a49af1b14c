/*
 * Converts any JSON value to an int32 by testing its stored type in turn, saturating at the int32
 * limits and giving nullopt for strings, arrays, objects and null.
 */
#include "plugin/json_numbers.h"

#include <cmath>
#include <limits>

namespace vardel {

namespace {

// Both limits are exact as doubles, so the floating comparisons below are exact at the bounds.
constexpr double kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::optional<std::int32_t> JsonWholeNumber(const nlohmann::json& value) noexcept {
  // The pointer reads never throw: each is taken after the type test that makes it non-null.
  if (value.is_boolean()) return *value.get_ptr<const nlohmann::json::boolean_t*>() ? 1 : 0;
  if (value.is_number_unsigned()) {
    const auto u = *value.get_ptr<const nlohmann::json::number_unsigned_t*>();
    // An unsigned value can only overflow upward: 3000000000, for example, gives 2147483647.
    return u > static_cast<std::uint64_t>(kInt32Max) ? std::numeric_limits<std::int32_t>::max()
                                                      : static_cast<std::int32_t>(u);
  }
  if (value.is_number_integer()) {
    const auto i = *value.get_ptr<const nlohmann::json::number_integer_t*>();
    if (i > static_cast<std::int64_t>(kInt32Max)) return std::numeric_limits<std::int32_t>::max();
    if (i < static_cast<std::int64_t>(kInt32Min)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(i);
  }
  if (value.is_number_float()) {
    const double d = std::trunc(*value.get_ptr<const nlohmann::json::number_float_t*>());
    if (std::isnan(d)) return 0;
    // The range is tested before the cast so that the cast stays defined: trunc(2147483647.9) is
    // 2147483647, which returns max here, and infinities land in one of these two branches.
    if (d >= kInt32Max) return std::numeric_limits<std::int32_t>::max();
    if (d <= kInt32Min) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(d);
  }
  return std::nullopt;
}

}  // namespace vardel
