#pragma once
// The host's assertion service: where a module reports a failed check while the host registers
// it. The host installs its service for the life of the module; without one, reports are dropped
// (failures are never shown to the user by the plug-in itself).

#include <cstdint>

namespace vardel::aax {

class AaxAssertionService {
public:
  virtual ~AaxAssertionService() = default;
  virtual void HandleAssertFailure(const char* file, std::int32_t line, const char* condition) = 0;
};

// Installs a service (null removes it) and returns the one it replaces. Thread-safe.
AaxAssertionService* InstallAaxAssertionService(AaxAssertionService* service) noexcept;

// Reports a failed check with the caller's source position to the installed service, if any.
// (The builtins rather than std::source_location: clang before 15 cannot build the latter with
// libstdc++.)
void ReportAaxAssertFailure(const char* condition, const char* file = __builtin_FILE(),
                            std::int32_t line = __builtin_LINE());

// Installs a service for the scope's life and puts the previous one back afterwards.
class ScopedAaxAssertionService {
public:
  explicit ScopedAaxAssertionService(AaxAssertionService& service) noexcept
      : previous_(InstallAaxAssertionService(&service)) {}
  ~ScopedAaxAssertionService() { InstallAaxAssertionService(previous_); }
  ScopedAaxAssertionService(const ScopedAaxAssertionService&) = delete;
  ScopedAaxAssertionService& operator=(const ScopedAaxAssertionService&) = delete;

private:
  AaxAssertionService* previous_;
};

}  // namespace vardel::aax
