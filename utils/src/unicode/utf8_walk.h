// The two walks over lenient UTF-8 that every UTF-8 -> UTF-16 function
// shares: counting the UTF-16 units of an input, and converting it. Both
// step over the same lead bytes, so a conversion with room for the counted
// units writes exactly that many; runs of ASCII go sixteen bytes at a time.
#ifndef UVOFYROFW_UTILS_UNICODE_UTF8_WALK_H
#define UVOFYROFW_UTILS_UNICODE_UTF8_WALK_H

#include "unicode/ascii_words.h"
#include "unicode/utf8_sequence.h"

#include <cstddef>
#include <cstdint>

namespace ZETO {
namespace unicode {

struct Utf16Count {
    size_t units;
    bool truncated; // the last sequence runs past the end of the input
};

// The code point of the sequence at s with continuations continuation bytes
// (0 to 3), reading all four bytes at s (which must lie in the input) and
// choosing by shifts instead of branches: the three continuation payloads
// are joined as if all belonged to the sequence, and the ones that do not
// are shifted out.
inline char32_t DecodeFourBytes(const uint8_t *s, size_t continuations)
{
    const char32_t tail = (static_cast<char32_t>(s[1] & 0x3Fu) << 12) |
                          (static_cast<char32_t>(s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
    const unsigned shift = static_cast<unsigned>(6 * continuations);
    return (static_cast<char32_t>(s[0] & kLeadPayload[continuations]) << shift) | (tail >> (18 - shift));
}

inline Utf16Count CountUtf16Units(const uint8_t *in, const uint8_t *end)
{
    size_t units = 0;
    // While four bytes remain, the sequence at in lies within the input, and
    // so do the two bytes the supplementary test reads whatever the length.
    while (end - in >= 4) {
        if (end - in >= 8 && AsciiBytes<false>(LoadWord(in))) {
            in += 8;
            units += 8;
            continue;
        }
        size_t continuations = ContinuationCount(*in);
        units += 1 + static_cast<size_t>((continuations == 3) & FourByteIsSupplementary(in));
        in += continuations + 1;
    }
    while (in < end) {
        size_t continuations = ContinuationCount(*in);
        if (continuations >= static_cast<size_t>(end - in)) {
            return {units, true};
        }
        units += 1 + static_cast<size_t>(continuations == 3 && FourByteIsSupplementary(in));
        in += continuations + 1;
    }
    return {units, false};
}

enum class Utf8Stop {
    InputEnd,  // all of the input was converted
    Truncated, // the next sequence runs past the end of the input
    NoRoom,    // the output is full
    HalfPair,  // a high surrogate sits in the last unit of room, not counted
    Zero,      // the next code point is U+0000 (only when stopping at it)
};

// Converts whole sequences from in, advancing in and out. With stopAtZero
// the walk ends before a code point 0 (written as 0x00 or as an overlong
// sequence), which the string forms take as the end of the text. Nothing is
// written past the units the result counts, except the half pair.
template <bool stopAtZero>
Utf8Stop ConvertUtf8(const uint8_t *&in, const uint8_t *end, char16_t *&out, char16_t *outEnd)
{
    while (in < end) {
        if (end - in >= 8 && outEnd - out >= 8 && AsciiBytes<stopAtZero>(LoadWord(in))) {
            for (int i = 0; i < 8; ++i) {
                out[i] = in[i];
            }
            in += 8;
            out += 8;
            continue;
        }
        if (out == outEnd) {
            return Utf8Stop::NoRoom;
        }
        size_t continuations = ContinuationCount(*in);
        char32_t codePoint;
        if (end - in >= 4) {
            codePoint = DecodeFourBytes(in, continuations);
        } else if (continuations >= static_cast<size_t>(end - in)) {
            return Utf8Stop::Truncated;
        } else {
            codePoint = DecodeSequence(in, continuations);
        }
        if (stopAtZero && codePoint == 0) {
            return Utf8Stop::Zero;
        }
        if (codePoint <= kMaxBmp) {
            *out++ = static_cast<char16_t>(codePoint);
        } else if (outEnd - out < 2) {
            *out = HighSurrogate(codePoint);
            return Utf8Stop::HalfPair;
        } else {
            *out++ = HighSurrogate(codePoint);
            *out++ = LowSurrogate(codePoint);
        }
        in += continuations + 1;
    }
    return Utf8Stop::InputEnd;
}

} // namespace unicode
} // namespace ZETO

#endif
