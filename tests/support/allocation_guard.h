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

  // Allocations made by this thread since construction minus the blocks it freed since then: what
  // the thread still holds of what it allocated meanwhile, when it frees only its own memory.
  std::ptrdiff_t Live() const noexcept;

private:
  std::size_t start_;
  std::size_t freesStart_;
};

// While alive, the n-th allocation (counting from 1) that the current thread makes from now on throws
// std::bad_alloc, as an exhausted heap would; the ones before and after it succeed. Lets a test
// walk a constructor through every point where memory can run out.
class AllocationFailure {
public:
  explicit AllocationFailure(std::size_t n) noexcept;
  ~AllocationFailure();
  AllocationFailure(const AllocationFailure&) = delete;
  AllocationFailure& operator=(const AllocationFailure&) = delete;

  // Whether the chosen allocation was reached (and failed).
  bool Triggered() const noexcept;
};

}  // namespace vardel::test
