/*
 * Keeps one process-wide atomic pointer to the installed service. Installing swaps it and hands
 * back the old one, and a report forwards to whatever is installed or is dropped.
 */
#include "platform/aax/assertion_service.h"

#include <atomic>

namespace vardel::aax {

namespace {
std::atomic<AaxAssertionService*> installedService{nullptr};
}  // namespace

AaxAssertionService* InstallAaxAssertionService(AaxAssertionService* service) noexcept {
  return installedService.exchange(service, std::memory_order_acq_rel);
}

void ReportAaxAssertFailure(const char* condition, const char* file, std::int32_t line) {
  if (AaxAssertionService* service = installedService.load(std::memory_order_acquire)) {
    service->HandleAssertFailure(file, line, condition);
  }
}

}  // namespace vardel::aax
