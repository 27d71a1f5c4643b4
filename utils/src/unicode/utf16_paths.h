// The UTF-16 walks as the conversions run them: the block paths where the
// processor has them, the portable walks elsewhere.
#ifndef UVOFYROFW_UTILS_UNICODE_UTF16_PATHS_H
#define UVOFYROFW_UTILS_UNICODE_UTF16_PATHS_H

#include "unicode/simd_support.h"
#include "unicode/utf16_simd.h"
#include "unicode/utf16_walk.h"

namespace ZETO {
namespace unicode {

inline uint64_t CountUtf8Bytes(const char16_t *in, const char16_t *end)
{
    return UVO_UNICODE_BEST_PATH(CountUtf8BytesSimd, CountUtf8BytesPortable)(in, end);
}

inline uint64_t Utf8BytesBound(const char16_t *in, const char16_t *end)
{
    return UVO_UNICODE_BEST_PATH(Utf8BytesBoundSimd, Utf8BytesBoundPortable)(in, end);
}

template <bool stopAtZero>
Utf16Stop ConvertUtf16(const char16_t *&in, const char16_t *end, unsigned char *&out, unsigned char *outEnd)
{
    return UVO_UNICODE_BEST_PATH(ConvertUtf16Simd<stopAtZero>, ConvertUtf16Portable<stopAtZero>)(in, end, out,
                                                                                                 outEnd);
}

} // namespace unicode
} // namespace ZETO

#endif
