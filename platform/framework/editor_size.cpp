/*
 * Clamps each editor dimension on its own.
 */
#include "platform/framework/editor_size.h"

#include <algorithm>

namespace vardel::framework {

EditorSize ClampEditorSize(EditorSize size, const EditorSizeLimits& limits) noexcept {
  // A maximum below its minimum is raised to it, keeping std::clamp's bounds ordered.
  return {std::clamp(size.width, limits.minWidth, std::max(limits.minWidth, limits.maxWidth)),
          std::clamp(size.height, limits.minHeight, std::max(limits.minHeight, limits.maxHeight))};
}

}  // namespace vardel::framework
