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

inline Utf16Count CountUtf16Units(const uint8_t *in, const uint8_t *end)
{
    size_t units = 0;
    while (in < end) {
        if (end - in >= 16 && AsciiBytes<false>(LoadWord(in) | LoadWord(in + 8))) {
            in += 16;
            units += 16;
            continue;
        }
        size_t continuations = ContinuationCount(*in);
        if (continuations >= static_cast<size_t>(end - in)) {
            return {units, true};
        }
        units += continuations == 3 && FourByteIsSupplementary(in) ? 2 : 1;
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
// sequence), which the string forms take as the end of the text.
template <bool stopAtZero>
Utf8Stop ConvertUtf8(const uint8_t *&in, const uint8_t *end, char16_t *&out, char16_t *outEnd)
{
    while (in < end) {
        if (end - in >= 16 && outEnd - out >= 16) {
            uint64_t low = LoadWord(in);
            uint64_t high = LoadWord(in + 8);
            if (AsciiBytes<stopAtZero>(low) && AsciiBytes<stopAtZero>(high)) {
                for (int i = 0; i < 16; ++i) {
                    out[i] = in[i];
                }
                in += 16;
                out += 16;
                continue;
            }
        }
        if (out == outEnd) {
            return Utf8Stop::NoRoom;
        }
        size_t continuations = ContinuationCount(*in);
        if (continuations >= static_cast<size_t>(end - in)) {
            return Utf8Stop::Truncated;
        }
        char32_t codePoint = DecodeSequence(in, continuations);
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
