#pragma once
// High-DPI displays on Windows: when the editor opens, the host scales the stored editor size up
// by the display scale, while the web view works in unscaled pixels. Once the web view is ready,
// the stored size is divided back (in the deliverables whose record says so).

#include <cstdint>

namespace vardel {

struct EditorPixelSize {
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const EditorPixelSize&) const = default;
};

// Each dimension divided by scale in single precision and truncated toward zero; unchanged for a
// scale of 1 or less (and for one that is not a number).
inline EditorPixelSize DivideEditorSizeByDisplayScale(EditorPixelSize size, float scale) noexcept {
  if (!(scale > 1.0f)) return size;
  return {static_cast<std::int32_t>(static_cast<float>(size.width) / scale),
          static_cast<std::int32_t>(static_cast<float>(size.height) / scale)};
}

}  // namespace vardel
