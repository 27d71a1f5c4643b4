// Integer digits, produced right to left into a fixed buffer that ends where
// the text ends.
#ifndef UVOFYROFW_BOUNDS_CHECK_INTERNAL_INTEGER_DIGITS_H
#define UVOFYROFW_BOUNDS_CHECK_INTERNAL_INTEGER_DIGITS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <bounds_check_internal/format_grammar.h>

namespace uvo::format {

inline constexpr char kLowerHexDigits[] = "0123456789abcdefx";
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEFX";

// Room for the 512-digit precision cap and the leading zero of an octal
// alternate form.
constexpr std::size_t kDigitBufferSize = kMaxIntegerPrecision + 8;

inline char *DecimalDigits(std::uint64_t value, char *end)
{
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    while (value >= 100) {
        const std::size_t pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        end -= 2;
        std::memcpy(end, kPairs + pair, 2);
    }
    if (value >= 10) {
        end -= 2;
        std::memcpy(end, kPairs + value * 2, 2);
    } else if (value > 0) {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

// Digits in base 8 (shift 3) or 16 (shift 4).
inline char *PowerOfTwoDigits(std::uint64_t value, char *end, unsigned shift, const char *digits)
{
    const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
    while (value != 0) {
        *--end = digits[value & mask];
        value >>= shift;
    }
    return end;
}

} // namespace uvo::format

#endif
