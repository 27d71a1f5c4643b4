// Integer conversions: the digits accumulate as a 64-bit magnitude with an
// overflow flag, and the value stored depends on the conversion's sign, the
// input's sign and the destination size.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_INTEGER_VALUE_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_INTEGER_VALUE_H

#include <cstdint>
#include <cstring>

#include "input/scan_directive.h"

namespace uvo::scan {

struct IntegerValue {
    uint64_t magnitude = 0; // modulo 2^64
    bool overflow = false;  // the true magnitude exceeds 2^64 - 1
    bool negative = false;
    bool digitSeen = false;

    void AddDigit(unsigned base, unsigned digit)
    {
        digitSeen = true;
        // Below 2^59 no digit of base 16 or less can overflow.
        if (magnitude < (uint64_t{1} << 59)) {
            magnitude = magnitude * base + digit;
            return;
        }
        uint64_t shifted;
        const bool mulOverflow = __builtin_mul_overflow(magnitude, base, &shifted);
        const bool addOverflow = __builtin_add_overflow(shifted, digit, &magnitude);
        overflow = overflow || mulOverflow || addOverflow;
    }
};

// The digit's value in base, or -1. Only ASCII characters are digits.
inline int DigitValue(long ch, unsigned base)
{
    int value;
    if (ch >= '0' && ch <= '9') {
        value = static_cast<int>(ch - '0');
    } else if (base == 16 && (ch | 0x20) >= 'a' && (ch | 0x20) <= 'f') {
        value = static_cast<int>((ch | 0x20) - 'a' + 10);
    } else {
        return -1;
    }
    return value < static_cast<int>(base) ? value : -1;
}

// Bytes stored by an integer or %n conversion: 1 with hh, 2 with h, 8 with a
// 64-bit modifier or for p, else 4.
inline unsigned IntegerBytes(const ScanDirective &directive)
{
    if (directive.is64 || directive.lower == 'p') {
        return 8;
    }
    switch (directive.size) {
    case SizeCategory::Char:
        return 1;
    case SizeCategory::Short:
        return 2;
    default:
        return 4;
    }
}

// The bits to store, before they are cut to the destination size. Signed
// conversions (d, i) saturate: a 64-bit destination to its limits, a smaller
// one to -1 above 2^63 - 1 and to 0 below -2^63. Unsigned conversions give
// all ones on overflow; a negated 4-byte value also when the magnitude
// exceeds 2^32.
inline uint64_t FinishInteger(const IntegerValue &v, bool isSigned, unsigned bytes)
{
    constexpr uint64_t kTwoTo63 = uint64_t{1} << 63;
    constexpr uint64_t kAllOnes = ~uint64_t{0};
    if (isSigned) {
        if (!v.negative) {
            if (v.overflow || v.magnitude >= kTwoTo63) {
                return bytes == 8 ? kTwoTo63 - 1 : kAllOnes;
            }
            return v.magnitude;
        }
        if (v.overflow || v.magnitude > kTwoTo63) {
            return bytes == 8 ? kTwoTo63 : 0;
        }
        return 0 - v.magnitude;
    }
    if (v.overflow) {
        return kAllOnes;
    }
    if (!v.negative) {
        return v.magnitude;
    }
    if (bytes == 4 && v.magnitude > (uint64_t{1} << 32)) {
        return kAllOnes;
    }
    return 0 - v.magnitude;
}

// Stores the low bytes of bits into an integer destination of that size.
inline void StoreInteger(void *dest, uint64_t bits, unsigned bytes)
{
    switch (bytes) {
    case 1: {
        const auto v = static_cast<uint8_t>(bits);
        memcpy(dest, &v, 1);
        break;
    }
    case 2: {
        const auto v = static_cast<uint16_t>(bits);
        memcpy(dest, &v, 2);
        break;
    }
    case 4: {
        const auto v = static_cast<uint32_t>(bits);
        memcpy(dest, &v, 4);
        break;
    }
    default:
        memcpy(dest, &bits, 8);
        break;
    }
}

} // namespace uvo::scan

#endif
