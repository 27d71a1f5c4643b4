// Tests on eight bytes or four UTF-16 units at once, read as one 64-bit
// word, for the ASCII runs of the converters. The masks treat every byte or
// unit alike, so the tests hold for either byte order.
#ifndef UVOFYROFW_UTILS_UNICODE_ASCII_WORDS_H
#define UVOFYROFW_UTILS_UNICODE_ASCII_WORDS_H

#include <cstdint>
#include <cstring>

namespace ZETO {
namespace unicode {

inline uint64_t LoadWord(const void *p)
{
    uint64_t word;
    memcpy(&word, p, sizeof word);
    return word;
}

constexpr uint64_t kByteTopBits = 0x8080808080808080u;
constexpr uint64_t kByteOnes = 0x0101010101010101u;
constexpr uint64_t kUnitNonAsciiBits = 0xFF80FF80FF80FF80u;
constexpr uint64_t kUnitOnes = 0x0001000100010001u;

// The top bit of every byte that is 0x80 or above, and with excludeZero of
// every byte that is 0 (a 0 byte borrows in the subtraction and sets its own
// top bit); other bits may be set above such a byte. Zero: all bytes pass.
template <bool excludeZero> uint64_t NonAsciiBytes(uint64_t word)
{
    return (excludeZero ? (word | (word - kByteOnes)) : word) & kByteTopBits;
}

// The same for UTF-16 units, with the bits of every unit 0x80 or above.
template <bool excludeZero> uint64_t NonAsciiUnits(uint64_t word)
{
    return (excludeZero ? (word | (word - kUnitOnes)) : word) & kUnitNonAsciiBits;
}

template <bool excludeZero> bool AsciiBytes(uint64_t word)
{
    return NonAsciiBytes<excludeZero>(word) == 0;
}

template <bool excludeZero> bool AsciiUnits(uint64_t word)
{
    return NonAsciiUnits<excludeZero>(word) == 0;
}

} // namespace unicode
} // namespace ZETO

#endif
