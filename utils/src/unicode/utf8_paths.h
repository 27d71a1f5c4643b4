// The UTF-8 walks as the conversions run them: the block paths where the
// processor has them, the portable walks elsewhere.
#ifndef UVOFYROFW_UTILS_UNICODE_UTF8_PATHS_H
#define UVOFYROFW_UTILS_UNICODE_UTF8_PATHS_H

#include "unicode/simd_support.h"
#include "unicode/utf8_simd.h"
#include "unicode/utf8_walk.h"

namespace ZETO {
namespace unicode {

inline Utf16Count CountUtf16Units(const uint8_t *in, const uint8_t *end)
{
    return UVO_UNICODE_BEST_PATH(CountUtf16UnitsSimd, CountUtf16UnitsPortable)(in, end);
}

template <bool stopAtZero>
Utf8Stop ConvertUtf8(const uint8_t *&in, const uint8_t *end, char16_t *&out, char16_t *outEnd)
{
    return UVO_UNICODE_BEST_PATH(ConvertUtf8Simd<stopAtZero>, ConvertUtf8Portable<stopAtZero>)(in, end, out,
                                                                                               outEnd);
}

} // namespace unicode
} // namespace ZETO

#endif
