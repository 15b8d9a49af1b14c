/*
 * Looks up a property by a linear scan, in the order properties were added; if an id appears
 * twice, the first one counts.
 */
#include "platform/aax/component.h"

#include <algorithm>

namespace vardel::aax {

std::optional<std::int64_t> AaxComponent::Property(AaxPropertyId id) const {
  const auto it = std::find_if(properties.begin(), properties.end(),
                               [id](const AaxProperty& property) { return property.id == id; });
  if (it == properties.end()) return std::nullopt;
  return it->value;
}

}  // namespace vardel::aax
