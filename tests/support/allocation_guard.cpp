/*
 * Replaces every global operator new and delete form in the test binary with versions that count
 * allocations and frees in thread-local counters, so each thread sees only its own traffic.
 * AllocationGuard records both counts at construction and reports the differences.
 * AllocationFailure sets a target count at which CountedAlloc throws std::bad_alloc, and clears it
 * on destruction. Over-aligned requests go to a separate allocator and must come back through the
 * aligned delete forms, which release with the matching free.
 */
#include "allocation_guard.h"

#include <cstdlib>
#if defined(_WIN32)
#include <malloc.h>
#endif
#include <new>

namespace {
thread_local std::size_t tAllocations = 0;
thread_local std::size_t tFrees = 0;
// The failing allocation's position is absolute: AllocationFailure sets it from the current count.
thread_local std::size_t tFailAt = 0;  // allocation count that fails; 0 for none
thread_local bool tFailed = false;

// The Windows C runtime has no aligned_alloc; its aligned blocks need their own free.
#if defined(_WIN32)
void* AlignedAlloc(std::size_t align, std::size_t size) { return _aligned_malloc(size, align); }
void AlignedFree(void* p) { _aligned_free(p); }
#else
// std::aligned_alloc requires the size to be a multiple of the alignment, so it is rounded up:
// size 10 with align 64 gives (10 + 63) / 64 × 64 = 64.
void* AlignedAlloc(std::size_t align, std::size_t size) { return std::aligned_alloc(align, (size + align - 1) / align * align); }
void AlignedFree(void* p) { std::free(p); }
#endif

void* CountedAlloc(std::size_t size, std::size_t align) {
  // The count rises before the failure check, so the failed attempt is counted as an allocation
  // too.
  ++tAllocations;
  if (tFailAt != 0 && tAllocations == tFailAt) {
    tFailed = true;
    throw std::bad_alloc();
  }
  // A zero-byte request still needs a unique non-null pointer, and malloc(0) may return null,
  // which would then throw.
  if (size == 0) size = 1;
  void* p = align > alignof(std::max_align_t) ? AlignedAlloc(align, size) : std::malloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void CountedFree(void* p) noexcept {
  if (p == nullptr) return;
  ++tFrees;
  std::free(p);
}

void CountedAlignedFree(void* p) noexcept {
  if (p == nullptr) return;
  ++tFrees;
  AlignedFree(p);
}
}  // namespace

namespace vardel::test {
AllocationGuard::AllocationGuard() noexcept : start_(tAllocations), freesStart_(tFrees) {}
AllocationGuard::~AllocationGuard() = default;
std::size_t AllocationGuard::Count() const noexcept { return tAllocations - start_; }
std::ptrdiff_t AllocationGuard::Live() const noexcept {
  return static_cast<std::ptrdiff_t>(tAllocations - start_) - static_cast<std::ptrdiff_t>(tFrees - freesStart_);
}

AllocationFailure::AllocationFailure(std::size_t n) noexcept {
  // With 7 allocations made so far, n = 3 sets the target to 10, so the third allocation from now
  // fails; n = 0 disables failure.
  tFailAt = n == 0 ? 0 : tAllocations + n;
  tFailed = false;
}
AllocationFailure::~AllocationFailure() { tFailAt = 0; }
bool AllocationFailure::Triggered() const noexcept { return tFailed; }
}  // namespace vardel::test

void* operator new(std::size_t n) { return CountedAlloc(n, 0); }
void* operator new[](std::size_t n) { return CountedAlloc(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return CountedAlloc(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return CountedAlloc(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try { return CountedAlloc(n, 0); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try { return CountedAlloc(n, 0); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { CountedAlignedFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { CountedAlignedFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { CountedAlignedFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { CountedAlignedFree(p); }
