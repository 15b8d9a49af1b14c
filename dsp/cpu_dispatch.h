#pragma once
// What the compiler and the processor give the signal kernels, decided in this one place.
//
// Vector extensions (VARDEL_VECTOR_EXTENSIONS). With GCC's vector types and __builtin_shufflevector
// (GCC 12 and later, clang) the FFT's routines are written on vectors of floats; a compiler without
// them (MSVC) gets the same routines on small arrays of floats, the same operations in the same
// order, which it may vectorise as it can.
//
// SSE2 intrinsics (VARDEL_SSE2). Part of every x86-64 processor; the band series keeps both
// channels of a section in one register with them, elsewhere in two plain doubles.
//
// The run-time choice of vector width (VARDEL_CPU_DISPATCH). Routines for AVX (band series) or AVX2
// with FMA (FFT, spectrum passes) are compiled beside the baseline ones and picked by what the
// processor reports, so the plug-in still runs on any x86-64 processor. A compiler without GCC's
// target attributes and processor builtins (MSVC) builds the baseline routines alone:
// VARDEL_CPU_DISPATCH is 0 there and the queries below answer false.
//
//   #if VARDEL_CPU_DISPATCH
//   VARDEL_TARGET_AVX2_FMA void KernelAvx2(...) { ... }  // called only when CpuHasAvx2Fma()
//   #endif
//
// A translation unit compiled for AVX2 as a whole (a GCC target pragma over a shared kernel file)
// checks VARDEL_CPU_DISPATCH_PRAGMA instead: clang takes the attributes but not the pragma.
//
// Defining VARDEL_PORTABLE_KERNELS (the CMake option of that name) turns all three off, so GCC
// and clang build the plain C++ that only other compilers and processors would otherwise take; the
// signal library's tests run against such a build as well.

#if !defined(VARDEL_PORTABLE_KERNELS) && (defined(__GNUC__) || defined(__clang__))
#define VARDEL_GNU_KERNELS 1
#else
#define VARDEL_GNU_KERNELS 0
#endif

// Checked in two steps: a preprocessor without __has_builtin cannot read the second.
#if VARDEL_GNU_KERNELS && defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define VARDEL_VECTOR_EXTENSIONS 1
#endif
#endif
#ifndef VARDEL_VECTOR_EXTENSIONS
#define VARDEL_VECTOR_EXTENSIONS 0
#endif

#if !defined(VARDEL_PORTABLE_KERNELS) && (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64))
#define VARDEL_SSE2 1
#else
#define VARDEL_SSE2 0
#endif

#if VARDEL_GNU_KERNELS && defined(__x86_64__)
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

// Small helpers of a kernel that must disappear into its loops whatever the optimiser thinks.
#if defined(__GNUC__) || defined(__clang__)
#define VARDEL_ALWAYS_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define VARDEL_ALWAYS_INLINE __forceinline
#else
#define VARDEL_ALWAYS_INLINE inline
#endif

// Unrolls the loop that follows n times where the compiler takes GCC's request; others unroll as
// they see fit (MSVC would warn about the unknown pragma).
#if defined(__GNUC__) || defined(__clang__)
#define VARDEL_PRAGMA(text) _Pragma(#text)
#define VARDEL_UNROLL(n) VARDEL_PRAGMA(GCC unroll n)
#else
#define VARDEL_UNROLL(n)
#endif

namespace vardel {

// Whether the processor running the plug-in has AVX; the answer is found once.
bool CpuHasAvx() noexcept;
// Whether it has AVX2 and FMA.
bool CpuHasAvx2Fma() noexcept;

}  // namespace vardel
