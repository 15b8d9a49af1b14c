#pragma once
// Counts heap allocations made by the current thread while a guard is alive, so a test can prove
// that a real-time path (block processing, band filtering) never touches the allocator.
// Linking vardel_test_support replaces the global operator new/delete for the whole test binary.

#include <cstddef>

namespace vardel::test {

class AllocationGuard {
public:
  AllocationGuard() noexcept;
  ~AllocationGuard();
  AllocationGuard(const AllocationGuard&) = delete;
  AllocationGuard& operator=(const AllocationGuard&) = delete;

  // Allocations (operator new of any form) made by this thread since construction.
  std::size_t Count() const noexcept;

private:
  std::size_t start_;
};

}  // namespace vardel::test
