#pragma once
// The editor's size as the framework keeps it, with the limits of the configuration record.

namespace vardel::framework {

struct EditorSizeLimits {
  int minWidth = 0;
  int maxWidth = 0;
  int minHeight = 0;
  int maxHeight = 0;
};

struct EditorSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const EditorSize&, const EditorSize&) = default;
};

// The size brought inside the limits (each dimension on its own).
EditorSize ClampEditorSize(EditorSize size, const EditorSizeLimits& limits) noexcept;

}  // namespace vardel::framework
