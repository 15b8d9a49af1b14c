/*
 * Runs a deferred callback from one of three places. The first is a timer on the host's run loop.
 * The second is the module's own ThreadTimer, used when no run loop is found. The third is host
 * calls, when neither timer exists. The run-loop timer is a two-word object (vtable, owner) that
 * the host sees as its timer handler. OnTimer and the own timer's lambda both end in RunPending,
 * which consumes the pending flag.
 */
#include "platform/vst3/deferred_host_work.h"

namespace vardel::vst3 {
namespace {

v3_result V3_API TimerQuery(void* self, const v3_tuid iid, void** obj) {
  if (obj == nullptr) return kResultInvalidArg;
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_timer_handler_iid)) {
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kResultNoInterface;
}
// The timer lives inside its owner and is unregistered before the owner goes: the host's
// references never decide its lifetime.
uint32_t V3_API TimerRef(void*) { return 1; }

}  // namespace

const v3_timer_handler_cpp DeferredHostWork::kTimerVtbl{{TimerQuery, TimerRef, TimerRef}, {DeferredHostWork::OnTimer}};

void V3_API DeferredHostWork::OnTimer(void* self) { static_cast<TimerFace*>(self)->owner->RunPending(); }

DeferredHostWork::DeferredHostWork(Work work, void* owner) noexcept
    : timer_{&kTimerVtbl, this}, work_(work), owner_(owner) {}

DeferredHostWork::~DeferredHostWork() { Detach(); }

void DeferredHostWork::Attach(void* hostContext) {
  FindRunLoop(hostContext);
  if (runLoop_ == nullptr && !ownTimer_.Running())
    ownTimer_.Start([](void* self) { static_cast<DeferredHostWork*>(self)->RunPending(); }, this, kTimerPeriodMs);
}

void DeferredHostWork::FindRunLoop(void* hostObject) {
  if (runLoop_ != nullptr || hostObject == nullptr) return;
  void* found = nullptr;
  if (QueryInterface(hostObject, v3_run_loop_iid, &found) != kResultOk || found == nullptr) return;
  auto** loop = static_cast<v3_run_loop**>(found);
  if (Vtbl(loop)->register_timer(loop, reinterpret_cast<v3_timer_handler**>(&timer_), kTimerPeriodMs) != kResultOk) {
    Release(loop);
    return;
  }
  runLoop_ = loop;
  // Once the host's loop drives the work, the own timer stops, so the two timers never both poll.
  ownTimer_.Stop();
}

void DeferredHostWork::Detach() {
  ownTimer_.Stop();
  if (runLoop_ == nullptr) return;
  v3_run_loop** loop = runLoop_;
  // runLoop_ is cleared before unregistering, so HasRunLoop and RunFromHostCall treat the loop as
  // gone from here on.
  runLoop_ = nullptr;
  Vtbl(loop)->unregister_timer(loop, reinterpret_cast<v3_timer_handler**>(&timer_));
  Release(loop);
}

void DeferredHostWork::RunFromHostCall() {
  if (runLoop_ == nullptr) RunPending();
}

void DeferredHostWork::RunPending() {
  // The work itself calls the host, which may call back in before it returns.
  if (running_.exchange(true, std::memory_order_acq_rel)) return;
  // pending_ is cleared before work_ runs, so a Request made during the work is kept for the next
  // tick rather than lost.
  if (pending_.exchange(false, std::memory_order_acq_rel)) work_(owner_);
  running_.store(false, std::memory_order_release);
}

}  // namespace vardel::vst3
