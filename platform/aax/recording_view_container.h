#pragma once
// A host view container that records the sizes it is asked for.

#include <vector>

#include "platform/aax/view_interface.h"

namespace vardel::aax {

class RecordingViewContainer final : public AAX_IViewContainer {
public:
  AAX_Result SetViewSize(AAX_Point& size) override {
    requests.push_back(size);
    return AAX_SUCCESS;
  }

  std::vector<AAX_Point> requests;
};

}  // namespace vardel::aax
