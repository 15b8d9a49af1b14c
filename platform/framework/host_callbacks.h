#pragma once
// What the plug-in base asks of the host through its format wrapper: parameter edits made in the
// editor (so the host records automation and keeps its own parameter objects in step) and a new
// size for the editor view. The wrapper installs one with PluginBase::SetHostCallbacks; without one
// these requests go nowhere, as in a host that offers no such service.
// All calls come from the UI thread.

#include <cstdint>

namespace vardel {

class HostCallbacks {
public:
  virtual ~HostCallbacks() = default;
  virtual void BeginParameterEdit(std::int32_t paramIdx) = 0;
  virtual void PerformParameterEdit(std::int32_t paramIdx, double normalized) = 0;
  virtual void EndParameterEdit(std::int32_t paramIdx) = 0;
  // Returns true when the host accepted the size.
  virtual bool ResizeEditorView(std::int32_t width, std::int32_t height) = 0;
};

}  // namespace vardel
