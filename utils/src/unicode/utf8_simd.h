// The block paths of the UTF-8 walks, for processors that have them
// (simd_support.h): the same results as the portable walks of utf8_walk.h,
// sixteen bytes at a time wherever the bytes are well formed, and through
// the portable walk for the rest.
#ifndef UVOFYROFW_UTILS_UNICODE_UTF8_SIMD_H
#define UVOFYROFW_UTILS_UNICODE_UTF8_SIMD_H

#include "unicode/utf8_walk.h"

namespace ZETO {
namespace unicode {

Utf16Count CountUtf16UnitsSimd(const uint8_t *in, const uint8_t *end);

// Besides the units it counts, a conversion may write scratch units before
// outEnd, but only where the rest of the input, converted, overwrites them:
// a caller's buffer past the result is left alone unless the conversion
// stops at a U+0000.
template <bool stopAtZero>
Utf8Stop ConvertUtf8Simd(const uint8_t *&in, const uint8_t *end, char16_t *&out, char16_t *outEnd);

} // namespace unicode
} // namespace ZETO

#endif
