#include "platform/aax/assertion_service.h"

#include <atomic>

namespace vardel::aax {

namespace {
std::atomic<AaxAssertionService*> installedService{nullptr};
}  // namespace

AaxAssertionService* InstallAaxAssertionService(AaxAssertionService* service) noexcept {
  return installedService.exchange(service, std::memory_order_acq_rel);
}

void ReportAaxAssertFailure(const char* condition, std::source_location where) {
  if (AaxAssertionService* service = installedService.load(std::memory_order_acquire)) {
    service->HandleAssertFailure(where.file_name(), static_cast<std::int32_t>(where.line()), condition);
  }
}

}  // namespace vardel::aax
