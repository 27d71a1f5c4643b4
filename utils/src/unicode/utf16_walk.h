// The two walks over UTF-16 that every UTF-16 -> UTF-8 function shares:
// counting the UTF-8 bytes of an input, and converting it. A high surrogate
// followed by a low one is one code point of four bytes; any other surrogate
// is dropped. Runs of ASCII go eight units at a time.
#ifndef UVOFYROFW_UTILS_UNICODE_UTF16_WALK_H
#define UVOFYROFW_UTILS_UNICODE_UTF16_WALK_H

#include "unicode/ascii_words.h"
#include "unicode/utf8_sequence.h"

#include <cstddef>
#include <cstdint>

namespace ZETO {
namespace unicode {

inline bool StartsPair(const char16_t *in, const char16_t *end)
{
    return IsHighSurrogate(in[0]) && end - in >= 2 && IsLowSurrogate(in[1]);
}

inline char32_t PairCodePoint(const char16_t *in)
{
    return ((static_cast<char32_t>(in[0] - 0xD800) << 10) | static_cast<char32_t>(in[1] - 0xDC00)) + 0x10000;
}

// UTF-8 bytes of the conversion; at most three per unit, so no overflow.
inline uint64_t CountUtf8Bytes(const char16_t *in, const char16_t *end)
{
    uint64_t bytes = 0;
    while (in < end) {
        if (end - in >= 8 && AsciiUnits<false>(LoadWord(in) | LoadWord(in + 4))) {
            in += 8;
            bytes += 8;
            continue;
        }
        char16_t unit = *in;
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (StartsPair(in, end)) {
            bytes += 4;
            ++in;
        } else if (!IsSurrogate(unit)) {
            bytes += 3;
        }
        ++in;
    }
    return bytes;
}

enum class Utf16Stop {
    InputEnd, // all of the input was converted
    NoRoom,   // the next character does not fit
    Zero,     // the next unit is U+0000 (only when stopping at it)
};

// Converts characters from in while they fit before outEnd, advancing in
// and out. With stopAtZero the walk ends before a U+0000, which the string
// forms take as the end of the text.
template <bool stopAtZero>
Utf16Stop ConvertUtf16(const char16_t *&in, const char16_t *end, unsigned char *&out, unsigned char *outEnd)
{
    while (in < end) {
        if (end - in >= 8 && outEnd - out >= 8) {
            uint64_t low = LoadWord(in);
            uint64_t high = LoadWord(in + 4);
            if (AsciiUnits<stopAtZero>(low) && AsciiUnits<stopAtZero>(high)) {
                for (int i = 0; i < 8; ++i) {
                    out[i] = static_cast<unsigned char>(in[i]);
                }
                in += 8;
                out += 8;
                continue;
            }
        }
        char16_t unit = *in;
        if (stopAtZero && unit == 0) {
            return Utf16Stop::Zero;
        }
        char32_t codePoint = unit;
        size_t units = 1;
        size_t bytes;
        if (unit < 0x80) {
            bytes = 1;
        } else if (unit < 0x800) {
            bytes = 2;
        } else if (StartsPair(in, end)) {
            codePoint = PairCodePoint(in);
            units = 2;
            bytes = 4;
        } else if (IsSurrogate(unit)) {
            ++in;
            continue;
        } else {
            bytes = 3;
        }
        if (static_cast<size_t>(outEnd - out) < bytes) {
            return Utf16Stop::NoRoom;
        }
        EncodeSequence(out, codePoint, bytes);
        out += bytes;
        in += units;
    }
    return Utf16Stop::InputEnd;
}

} // namespace unicode
} // namespace ZETO

#endif
