// Where the conversions have block paths: SSSE3 on x86-64 (for its byte
// shuffle; simd_support.h says whether the processor has it) and NEON on
// aarch64. Code between UVO_UNICODE_SIMD_BEGIN and UVO_UNICODE_SIMD_END is
// compiled for SSSE3 on x86-64 while the rest of the library stays at the
// base instruction set; no header may be included between the two, so that
// no shared inline function is compiled for more than the base set.
#ifndef UVOFYROFW_UTILS_UNICODE_SIMD_TARGET_H
#define UVOFYROFW_UTILS_UNICODE_SIMD_TARGET_H

#if defined(__x86_64__)
#define UVO_UNICODE_SIMD 1
#if defined(__clang__)
#define UVO_UNICODE_SIMD_BEGIN                                                                               \
    _Pragma("clang attribute push(__attribute__((target(\"ssse3\"))), apply_to = function)")
#define UVO_UNICODE_SIMD_END _Pragma("clang attribute pop")
#else
#define UVO_UNICODE_SIMD_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"ssse3\")")
#define UVO_UNICODE_SIMD_END _Pragma("GCC pop_options")
#endif
#elif defined(__aarch64__)
#define UVO_UNICODE_SIMD 1
#define UVO_UNICODE_SIMD_BEGIN
#define UVO_UNICODE_SIMD_END
#else
#define UVO_UNICODE_SIMD 0
#endif

// The block paths' helpers, which must fold into their loops: they pass
// several vectors, which a call would move through memory.
#define UVO_UNICODE_SIMD_INLINE inline __attribute__((always_inline))

// A loop over a window's few vectors, unrolled in every build type (the
// default build's -O2 does not unroll on its own).
#define UVO_UNICODE_UNROLLED _Pragma("GCC unroll 4")

#endif
