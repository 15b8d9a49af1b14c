#pragma once
// The bridge between an AAX plug-in object and the host's view container: the container is the
// host's window part that holds the editor, and the only way to ask the host for another size.

#include <cstdint>

#include "platform/aax/aax_result.h"

namespace vardel::aax {

struct AAX_Point {
  float vert = 0.0f;
  float horz = 0.0f;
};

class AAX_IViewContainer {
public:
  virtual ~AAX_IViewContainer() = default;
  virtual AAX_Result SetViewSize(AAX_Point& size) = 0;
};

// The framework's view interface: one per AAX plug-in object, built and destroyed with it. The
// container pointer is the host's; it is null until an editor opens in a host view.
class IPlugAAXView_Interface {
public:
  IPlugAAXView_Interface() = default;
  virtual ~IPlugAAXView_Interface() = default;
  IPlugAAXView_Interface(const IPlugAAXView_Interface&) = delete;
  IPlugAAXView_Interface& operator=(const IPlugAAXView_Interface&) = delete;

  // The host's request to mark a parameter's control. The page draws no highlight, so nothing
  // happens.
  virtual void SetControlHighlightInfo(std::int32_t paramIdx, bool highlighted, std::int32_t colour);

  void SetViewContainer(AAX_IViewContainer* container) noexcept { container_ = container; }
  AAX_IViewContainer* GetViewContainer() const noexcept { return container_; }

private:
  AAX_IViewContainer* container_ = nullptr;
};

struct AaxEditorSize {
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const AaxEditorSize&) const = default;
};

// The AAX base's editor resize: asks the host's container for the new size only when it differs
// from the stored one (hosts re-layout their window on every request), then stores it. Always
// succeeds: a host that refuses keeps its size, and the page still lays itself out for the new one.
bool ResizeAaxEditor(IPlugAAXView_Interface* view, AaxEditorSize& stored, std::int32_t width,
                     std::int32_t height);

}  // namespace vardel::aax
