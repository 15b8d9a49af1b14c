#pragma once
// Flushes denormal numbers to zero while it lives, and restores the caller's floating-point mode
// afterwards. Decaying filter tails and the quiet end of a fade produce denormals, which cost a
// hundred times a normal operation on x86; a block is processed with them flushed.
//
// Every entry point that runs a block holds one: the VST3 wrapper's process call, and the plug-in's
// own block for the callers that set no mode (the AAX render, tests). Inside a VST3 block the
// plug-in's guard finds the mode already set and writes nothing, so the mode changes once a block.

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace vardel {

class ScopedDenormalFlush {
public:
  ScopedDenormalFlush() noexcept {
#if defined(__SSE__) || defined(__x86_64__)
    saved_ = _mm_getcsr();
    changed_ = (saved_ | kFlushToZero | kDenormalsAreZero) != saved_;
    if (changed_) _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
#elif defined(__aarch64__)
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(saved_));
    changed_ = (saved_ | kFlushToZero) != saved_;
    if (changed_) __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_ | kFlushToZero));
#endif
  }
  ~ScopedDenormalFlush() {
    if (!changed_) return;
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(saved_);
#elif defined(__aarch64__)
    __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_));
#endif
  }
  ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
  ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

private:
  bool changed_ = false;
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
