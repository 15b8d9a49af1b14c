#pragma once
// Flushes denormal numbers to zero while it lives, and restores the caller's floating-point mode
// afterwards. Decaying filter tails and the quiet end of a fade produce denormals, which cost a
// hundred times a normal operation on x86; a block is processed with them flushed.

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace vardel {

class ScopedDenormalFlush {
public:
  ScopedDenormalFlush() noexcept {
#if defined(__SSE__) || defined(__x86_64__)
    saved_ = _mm_getcsr();
    _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
#elif defined(__aarch64__)
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(saved_));
    __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_ | kFlushToZero));
#endif
  }
  ~ScopedDenormalFlush() {
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(saved_);
#elif defined(__aarch64__)
    __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_));
#endif
  }
  ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
  ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

private:
#if defined(__SSE__) || defined(__x86_64__)
  static constexpr unsigned kFlushToZero = 0x8000;       // MXCSR.FZ
  static constexpr unsigned kDenormalsAreZero = 0x0040;  // MXCSR.DAZ
  unsigned saved_ = 0;
#elif defined(__aarch64__)
  static constexpr unsigned long kFlushToZero = 1ul << 24;  // FPCR.FZ
  unsigned long saved_ = 0;
#endif
};

}  // namespace vardel
