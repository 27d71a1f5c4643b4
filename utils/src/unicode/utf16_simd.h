// The block paths of the UTF-16 walks, for processors that have them
// (simd_support.h): the same results as the portable walks of
// utf16_walk.h, eight or sixteen units at a time, and through the portable
// walk for the rest.
#ifndef UVOFYROFW_UTILS_UNICODE_UTF16_SIMD_H
#define UVOFYROFW_UTILS_UNICODE_UTF16_SIMD_H

#include "unicode/utf16_walk.h"

namespace ZETO {
namespace unicode {

uint64_t CountUtf8BytesSimd(const char16_t *in, const char16_t *end);
uint64_t Utf8BytesBoundSimd(const char16_t *in, const char16_t *end);

// Besides the bytes it converts, a conversion may write scratch bytes
// before outEnd, past its result: callers give it room that ends where the
// result will, or no more than their own buffer.
template <bool stopAtZero>
Utf16Stop ConvertUtf16Simd(const char16_t *&in, const char16_t *end, unsigned char *&out,
                           unsigned char *outEnd);

} // namespace unicode
} // namespace ZETO

#endif
