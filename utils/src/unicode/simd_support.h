// Whether this processor runs the conversions' block paths: on aarch64
// always (NEON belongs to the base architecture), on x86-64 when it has
// SSSE3, as every x86-64 processor but the earliest few does. Without them
// the portable walks convert alone, with the same results.
#ifndef UVOFYROFW_UTILS_UNICODE_SIMD_SUPPORT_H
#define UVOFYROFW_UTILS_UNICODE_SIMD_SUPPORT_H

#include "unicode/simd_target.h"

namespace ZETO {
namespace unicode {

bool SimdAvailable();

} // namespace unicode
} // namespace ZETO

// The block path's function where the processor runs it, else the portable
// one.
#if UVO_UNICODE_SIMD
#define UVO_UNICODE_BEST_PATH(simd, portable) (::ZETO::unicode::SimdAvailable() ? (simd) : (portable))
#else
#define UVO_UNICODE_BEST_PATH(simd, portable) (portable)
#endif

#endif
