// Platforms whose hosts offer a run loop of their own: the module needs no timer.

#include "platform/vst3/thread_timer.h"

namespace vardel::vst3 {

bool ThreadTimer::Start(Tick, void*, uint32_t) { return false; }

void ThreadTimer::Stop() {}

void ThreadTimer::AtModuleExit() {}

}  // namespace vardel::vst3
