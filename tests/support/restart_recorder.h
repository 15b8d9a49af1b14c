#pragma once
// A host's component handler that records the plug-in's restarts (their flags, when and on which
// thread they arrived) and calls nothing back: the host of a plug-in that must not wait for a
// host call to reach it.

#include <chrono>
#include <thread>
#include <vector>

#include "platform/vst3/vst3_abi.h"

namespace vardel::test {

class RestartRecorder {
public:
  struct Restart {
    int32_t flags;
    std::chrono::steady_clock::time_point at;
    std::thread::id thread;
  };

  v3_component_handler** Handler() { return reinterpret_cast<v3_component_handler**>(&face_); }
  // Read on the thread the restarts arrive on.
  const std::vector<Restart>& Restarts() const { return restarts_; }

private:
  struct Face {
    const void* vtbl;
    RestartRecorder* owner;
  };
  static v3_result V3_API Query(void*, const v3_tuid, void** obj) {
    *obj = nullptr;
    return vst3::kResultNoInterface;
  }
  static uint32_t V3_API Ref(void*) { return 1; }
  static v3_result V3_API Edit(void*, v3_param_id) { return vst3::kResultOk; }
  static v3_result V3_API Perform(void*, v3_param_id, double) { return vst3::kResultOk; }
  static v3_result V3_API OnRestart(void* self, int32_t flags) {
    static_cast<Face*>(self)->owner->restarts_.push_back(
        {flags, std::chrono::steady_clock::now(), std::this_thread::get_id()});
    return vst3::kResultOk;
  }
  struct HandlerVtbl : v3_funknown {
    v3_component_handler handler;
  };
  static constexpr HandlerVtbl kVtbl{{Query, Ref, Ref}, {Edit, Perform, Edit, OnRestart}};

  Face face_{&kVtbl, this};
  std::vector<Restart> restarts_;
};

}  // namespace vardel::test
