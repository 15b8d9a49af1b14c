#pragma once
// The one run-time choice of vector width. Routines for AVX (band series) or AVX2 with FMA (FFT,
// spectrum passes) are compiled beside the baseline ones and picked by what the processor reports,
// so the plug-in still runs on any x86-64 processor. A compiler without GCC's target attributes
// and processor builtins (MSVC) builds the baseline routines alone: VARDEL_CPU_DISPATCH is 0 there
// and the queries below answer false.
//
//   #if VARDEL_CPU_DISPATCH
//   VARDEL_TARGET_AVX2_FMA void KernelAvx2(...) { ... }  // called only when CpuHasAvx2Fma()
//   #endif
//
// A translation unit compiled for AVX2 as a whole (a GCC target pragma over a shared kernel file)
// checks VARDEL_CPU_DISPATCH_PRAGMA instead: clang takes the attributes but not the pragma.

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define VARDEL_CPU_DISPATCH 1
#include <immintrin.h>
#define VARDEL_TARGET_AVX __attribute__((target("avx")))
#define VARDEL_TARGET_AVX2_FMA __attribute__((target("avx2,fma")))
#else
#define VARDEL_CPU_DISPATCH 0
#endif

#if VARDEL_CPU_DISPATCH && !defined(__clang__)
#define VARDEL_CPU_DISPATCH_PRAGMA 1
#else
#define VARDEL_CPU_DISPATCH_PRAGMA 0
#endif

namespace vardel {

// Whether the processor running the plug-in has AVX; the answer is found once.
bool CpuHasAvx() noexcept;
// Whether it has AVX2 and FMA.
bool CpuHasAvx2Fma() noexcept;

}  // namespace vardel
