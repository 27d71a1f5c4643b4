// The portable walks over lenient UTF-8 that every UTF-8 -> UTF-16 function
// shares: counting the UTF-16 units of an input, and converting it. They
// convert alone where the processor has no block path, and finish what the
// block path leaves (utf8_paths.h chooses). Both step over the same lead
// bytes, so a conversion with room for the counted units writes exactly
// that many; runs of ASCII go eight bytes at a time.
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

// UTF-16 units of the sequence at s with continuations continuation bytes.
inline size_t SequenceUnits(const uint8_t *s, size_t continuations)
{
    return 1 + static_cast<size_t>(continuations == 3 && FourByteIsSupplementary(s));
}

inline Utf16Count CountUtf16UnitsPortable(const uint8_t *in, const uint8_t *end)
{
    size_t units = 0;
    while (in < end) {
        if (end - in >= 8 && AsciiBytes<false>(LoadWord(in))) {
            in += 8;
            units += 8;
            continue;
        }
        const size_t continuations = ContinuationCount(*in);
        if (continuations >= static_cast<size_t>(end - in)) {
            return {units, true};
        }
        units += SequenceUnits(in, continuations);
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

// Writes a code point given room for two units: up to 0xFFFF one unit,
// above a surrogate pair.
inline void PutCodePoint(char32_t codePoint, char16_t *&out)
{
    if (codePoint <= kMaxBmp) {
        *out++ = static_cast<char16_t>(codePoint);
    } else {
        *out++ = HighSurrogate(codePoint);
        *out++ = LowSurrogate(codePoint);
    }
}

// Converts whole sequences from in, advancing in and out. With stopAtZero
// the walk ends before a code point 0 (written as 0x00 or as an overlong
// sequence), which the string forms take as the end of the text. Nothing is
// written past the units the result counts, except the half pair.
template <bool stopAtZero>
Utf8Stop ConvertUtf8Portable(const uint8_t *&in, const uint8_t *end, char16_t *&out, char16_t *outEnd)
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
        const size_t continuations = ContinuationCount(*in);
        if (continuations >= static_cast<size_t>(end - in)) {
            return Utf8Stop::Truncated;
        }
        const char32_t codePoint = DecodeSequence(in, continuations);
        if (stopAtZero && codePoint == 0) {
            return Utf8Stop::Zero;
        }
        if (codePoint > kMaxBmp && outEnd - out < 2) {
            *out = HighSurrogate(codePoint);
            return Utf8Stop::HalfPair;
        }
        PutCodePoint(codePoint, out);
        in += continuations + 1;
    }
    return Utf8Stop::InputEnd;
}

} // namespace unicode
} // namespace ZETO

#endif
