// Single code points: their UTF-8 length, encoding and decoding.
#include <uvofyrofw/unicode_conversion.h>

#include "unicode/utf8_sequence.h"

#include <cstdint>

namespace ZETO {

size_t Utf32CodePointUtf8Length(char32_t codePoint)
{
    if (codePoint < 0x80) {
        return 1;
    }
    if (codePoint < 0x800) {
        return 2;
    }
    if (codePoint <= 0xFFFF) {
        // Surrogates have no UTF-8 form and give 0, which Utf32CodePointToUtf8 then refuses as a
        // byte count.
        return codePoint >= 0xD800 && codePoint <= 0xDFFF ? 0 : 3;
    }
    return codePoint <= 0x10FFFF ? 4 : 0;
}

void Utf32CodePointToUtf8(unsigned char *dst, char32_t codePoint, size_t bytes)
{
    if (dst == nullptr || bytes < 1 || bytes > 4) {
        return;
    }
    unicode::EncodeSequence(dst, codePoint, bytes);
}

char32_t Utf8ToUtf32CodePoint(const char *src, size_t length)
{
    if (src == nullptr || length < 1 || length > 4) {
        return 0xFFFF;
    }
    // The caller's length, not the lead byte, picks the payload mask and the bytes read: C3 A9
    // with length 2 gives (0x03 << 6) | 0x29 = 0xE9.
    return unicode::DecodeSequence(reinterpret_cast<const uint8_t *>(src), length - 1);
}

} // namespace ZETO
