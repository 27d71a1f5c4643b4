// One lenient UTF-8 sequence: its length comes from the lead byte's high
// nibble alone, its continuation bytes give their low 6 bits whatever their
// top bits are.
#ifndef UVOFYROFW_UTILS_UNICODE_UTF8_SEQUENCE_H
#define UVOFYROFW_UTILS_UNICODE_UTF8_SEQUENCE_H

#include <cstddef>
#include <cstdint>

namespace ZETO {
namespace unicode {

// Continuation bytes after a lead byte: 0x00-0xBF none (a stray continuation
// byte stands for itself), 0xC0-0xDF one, 0xE0-0xEF two, 0xF0-0xFF three.
// Compared, not looked up: the walks step from sequence to sequence by this
// count, and a table load would lengthen every step.
inline size_t ContinuationCount(uint8_t lead)
{
    return static_cast<size_t>(lead >= 0xC0) + static_cast<size_t>(lead >= 0xE0) +
           static_cast<size_t>(lead >= 0xF0);
}

// The payload bits of a lead byte, by its count of continuation bytes.
constexpr uint8_t kLeadPayload[4] = {0xFF, 0x1F, 0x0F, 0x07};

// The code point of the sequence at s with continuations continuation
// bytes (0 to 3).
inline char32_t DecodeSequence(const uint8_t *s, size_t continuations)
{
    char32_t codePoint = s[0] & kLeadPayload[continuations];
    for (size_t i = 1; i <= continuations; ++i) {
        codePoint = (codePoint << 6) | (s[i] & 0x3Fu);
    }
    return codePoint;
}

// Whether a four-byte sequence stands for a code point above 0xFFFF (and so
// for two UTF-16 units): its payload above the low 16 bits is not zero.
inline bool FourByteIsSupplementary(const uint8_t *s)
{
    return (s[0] & 0x07u) != 0 || (s[1] & 0x30u) != 0;
}

// Writes the bytes-long (1 to 4) UTF-8 form of codePoint: the lead byte's
// mark and payload, then 6 bits in each continuation byte.
inline void EncodeSequence(unsigned char *dst, char32_t codePoint, size_t bytes)
{
    static constexpr unsigned char kLeadMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    for (size_t i = bytes - 1; i > 0; --i) {
        dst[i] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    dst[0] = static_cast<unsigned char>(codePoint | kLeadMark[bytes]);
}

constexpr char32_t kMaxBmp = 0xFFFF;

inline char16_t HighSurrogate(char32_t codePoint)
{
    return static_cast<char16_t>(((codePoint - 0x10000) >> 10) + 0xD800);
}

inline char16_t LowSurrogate(char32_t codePoint)
{
    return static_cast<char16_t>(0xDC00 | (codePoint & 0x3FF));
}

inline bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

inline bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

inline bool IsSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

} // namespace unicode
} // namespace ZETO

#endif
