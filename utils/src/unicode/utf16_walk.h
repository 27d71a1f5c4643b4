// The portable walks over UTF-16 that every UTF-16 -> UTF-8 function
// shares: counting the UTF-8 bytes of an input, and converting it. They
// convert alone where the processor has no block path, and finish what the
// block path leaves (utf16_paths.h chooses). A high surrogate followed by a
// low one is one code point of four bytes; any other surrogate is dropped.
// Runs of ASCII go sixteen units at a time.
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

// UTF-8 bytes of a unit that is not a surrogate: 1, 2 or 3.
inline size_t BmpUtf8Bytes(char16_t unit)
{
    return 1 + static_cast<size_t>(unit >= 0x80) + static_cast<size_t>(unit >= 0x800);
}

// UTF-8 bytes that a unit contributes, given the units before and after it
// (0 at either end of the input). A surrogate belongs to a pair exactly when
// its partner kind sits next to it on the proper side (a high one before a
// low one), so every unit's share follows from its neighbours alone: half of
// a pair's four bytes, or 0 for a lone surrogate. Plain arithmetic on 0/1
// values, so that a loop of these runs on vector registers.
inline uint32_t UnitUtf8Bytes(uint32_t before, uint32_t unit, uint32_t after)
{
    const uint32_t high = (unit & 0xFC00) == 0xD800;
    const uint32_t low = (unit & 0xFC00) == 0xDC00;
    const uint32_t paired = (high & ((after & 0xFC00) == 0xDC00)) | (low & ((before & 0xFC00) == 0xD800));
    const uint32_t bmp = 1 + static_cast<uint32_t>(unit >= 0x80) + static_cast<uint32_t>(unit >= 0x800);
    return bmp - 3 * (high | low) + 2 * paired; // a surrogate's bmp count is 3
}

// UTF-8 bytes of the conversion; at most three per unit, so no overflow.
// The inner units (those with both neighbours) go sixteen at a time: a run
// of ASCII by one test, any other group unit by unit without branches.
inline uint64_t CountUtf8BytesPortable(const char16_t *in, const char16_t *end)
{
    const size_t n = static_cast<size_t>(end - in);
    if (n < 2) {
        return n == 1 ? UnitUtf8Bytes(0, in[0], 0) : 0;
    }
    uint64_t bytes = UnitUtf8Bytes(0, in[0], in[1]) + UnitUtf8Bytes(in[n - 2], in[n - 1], 0);
    size_t i = 1;
    for (; i + 16 < n; i += 16) {
        const char16_t *group = in + i;
        if (AsciiUnits<false>(LoadWord(group) | LoadWord(group + 4) | LoadWord(group + 8) |
                              LoadWord(group + 12))) {
            bytes += 16;
            continue;
        }
        uint32_t groupBytes = 0;
        for (size_t k = 0; k < 16; ++k) {
            groupBytes += UnitUtf8Bytes(in[i + k - 1], in[i + k], in[i + k + 1]);
        }
        bytes += groupBytes;
    }
    for (; i + 1 < n; ++i) {
        bytes += UnitUtf8Bytes(in[i - 1], in[i], in[i + 1]);
    }
    return bytes;
}

// At least the UTF-8 bytes of the conversion, in a quicker walk: three for
// each unit from 0x80 on, one for any other. Plain enough to vectorise.
inline uint64_t Utf8BytesBoundPortable(const char16_t *in, const char16_t *end)
{
    uint64_t wide = 0;
    for (const char16_t *p = in; p < end; ++p) {
        wide += static_cast<uint64_t>(*p >= 0x80);
    }
    return static_cast<uint64_t>(end - in) + 2 * wide;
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
Utf16Stop ConvertUtf16Portable(const char16_t *&in, const char16_t *end, unsigned char *&out,
                               unsigned char *outEnd)
{
    while (in < end) {
        if (end - in >= 16 && outEnd - out >= 16 &&
            (NonAsciiUnits<stopAtZero>(LoadWord(in)) | NonAsciiUnits<stopAtZero>(LoadWord(in + 4)) |
             NonAsciiUnits<stopAtZero>(LoadWord(in + 8)) | NonAsciiUnits<stopAtZero>(LoadWord(in + 12))) ==
                0) {
            for (int i = 0; i < 16; ++i) {
                out[i] = static_cast<unsigned char>(in[i]);
            }
            in += 16;
            out += 16;
            continue;
        }
        char16_t unit = *in;
        if (stopAtZero && unit == 0) {
            return Utf16Stop::Zero;
        }
        if (!IsSurrogate(unit)) {
            size_t bytes = BmpUtf8Bytes(unit);
            if (static_cast<size_t>(outEnd - out) < bytes) {
                return Utf16Stop::NoRoom;
            }
            EncodeSequence(out, unit, bytes);
            out += bytes;
            ++in;
        } else if (StartsPair(in, end)) {
            if (outEnd - out < 4) {
                return Utf16Stop::NoRoom;
            }
            EncodeSequence(out, PairCodePoint(in), 4);
            out += 4;
            in += 2;
        } else {
            ++in;
        }
    }
    return Utf16Stop::InputEnd;
}

} // namespace unicode
} // namespace ZETO

#endif
