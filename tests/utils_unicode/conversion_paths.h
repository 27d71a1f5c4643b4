// The conversion paths this processor has, as tables of their walks: the
// portable ones always, the block paths where the processor runs them.
#ifndef UVO_TESTS_UTILS_UNICODE_CONVERSION_PATHS_H
#define UVO_TESTS_UTILS_UNICODE_CONVERSION_PATHS_H

#include "unicode/utf16_paths.h"
#include "unicode/utf8_paths.h"

#include <vector>

namespace conversion_paths {

namespace unicode = ZETO::unicode;

using Utf8Convert = unicode::Utf8Stop (*)(const uint8_t *&, const uint8_t *, char16_t *&, char16_t *);
using Utf16Convert = unicode::Utf16Stop (*)(const char16_t *&, const char16_t *, unsigned char *&,
                                            unsigned char *);

struct Path {
    const char *name;
    unicode::Utf16Count (*countUnits)(const uint8_t *, const uint8_t *);
    Utf8Convert convertUtf8;
    Utf8Convert convertUtf8ToZero;
    uint64_t (*countBytes)(const char16_t *, const char16_t *);
    uint64_t (*boundBytes)(const char16_t *, const char16_t *);
    Utf16Convert convertUtf16;
    Utf16Convert convertUtf16ToZero;
    bool exactUtf16Output; // writes no byte past its result
};

inline std::vector<Path> Paths()
{
    std::vector<Path> paths = {
        {"portable", unicode::CountUtf16UnitsPortable, unicode::ConvertUtf8Portable<false>,
         unicode::ConvertUtf8Portable<true>, unicode::CountUtf8BytesPortable, unicode::Utf8BytesBoundPortable,
         unicode::ConvertUtf16Portable<false>, unicode::ConvertUtf16Portable<true>, true}};
#if UVO_UNICODE_SIMD
    if (unicode::SimdAvailable()) {
        paths.push_back({"simd", unicode::CountUtf16UnitsSimd, unicode::ConvertUtf8Simd<false>,
                         unicode::ConvertUtf8Simd<true>, unicode::CountUtf8BytesSimd,
                         unicode::Utf8BytesBoundSimd, unicode::ConvertUtf16Simd<false>,
                         unicode::ConvertUtf16Simd<true>, false});
    }
#endif
    return paths;
}

} // namespace conversion_paths

#endif
