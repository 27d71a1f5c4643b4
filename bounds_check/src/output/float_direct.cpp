#include <langinfo.h>

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstring>

#include <bounds_check_internal/float_conversion.h>
#include <bounds_check_internal/integer_digits.h>

namespace uvo::format {
namespace {

// The largest precision produced here: a fixed text of the largest double
// (309 integer digits, the point and the precision) stays inside
// DirectFloat::kCapacity.
constexpr std::int64_t kMaxDirectPrecision = 150;

bool PlatformWritesWhatToCharsWrites()
{
    const char *point = nl_langinfo(RADIXCHAR);
    return point[0] == '.' && point[1] == '\0' && std::fegetround() == FE_TONEAREST;
}

// Drops the trailing zeros of a fraction, and the point when nothing is left
// after it: g's text without '#'.
std::size_t TrimFraction(char *digits, std::size_t length)
{
    const char *point = static_cast<const char *>(std::memchr(digits, '.', length));
    if (point == nullptr) {
        return length;
    }
    while (digits[length - 1] == '0') {
        --length;
    }
    if (digits[length - 1] == '.') {
        --length;
    }
    return length;
}

// g with precision p: the p significant digits that e with precision p - 1
// gives, written fixed when the exponent x satisfies -4 <= x < p, else
// scientific; trailing zeros of the fraction dropped either way.
std::size_t GeneralText(double magnitude, int p, char *out)
{
    char scientific[DirectFloat::kCapacity];
    const auto end = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                   std::chars_format::scientific, p - 1)
                         .ptr;
    const char *e = static_cast<const char *>(std::memchr(scientific, 'e', end - scientific));
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    if (exponent < -4 || exponent >= p) {
        const std::size_t mantissa = TrimFraction(scientific, static_cast<std::size_t>(e - scientific));
        std::memcpy(out, scientific, mantissa);
        std::memcpy(out + mantissa, e, static_cast<std::size_t>(end - e));
        return mantissa + static_cast<std::size_t>(end - e);
    }
    // The significant digits: the mantissa without its point.
    const char *const mantissaEnd = e;
    std::size_t length = 0;
    if (exponent < 0) {
        out[length++] = '0';
        out[length++] = '.';
        for (int i = -1; i > exponent; --i) {
            out[length++] = '0';
        }
    }
    const auto integerDigits = exponent >= 0 ? static_cast<std::size_t>(exponent) + 1 : 0;
    std::size_t written = 0;
    for (const char *c = scientific; c < mantissaEnd; ++c) {
        if (*c == '.') {
            continue;
        }
        if (exponent >= 0 && written == integerDigits) {
            out[length++] = '.';
        }
        out[length++] = *c;
        ++written;
    }
    return TrimFraction(out, length);
}

constexpr std::uint64_t kPowersOfTen[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000,
                                          10000000000000000,
                                          100000000000000000,
                                          1000000000000000000,
                                          10000000000000000000u};

// f with precision p for a finite magnitude m * 2^e2 whose scaled value
// m * 10^p / 2^-e2, rounded to nearest with ties to even (exactly what the
// platform does in that mode), fits 64 bits: the integer arithmetic is
// exact. Returns 0 when the value is outside that range.
std::size_t SmallFixedText(double magnitude, int p, char *out)
{
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const auto biased = static_cast<int>(bits >> 52);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int shift = 1074; // the value is mantissa / 2^shift
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        shift = 1075 - biased;
    }
    if (p > 19 || shift <= 0 || shift > 120) {
        return 0;
    }
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPowersOfTen[p];
    unsigned __int128 rounded = scaled >> shift;
    const unsigned __int128 rest = scaled - (rounded << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (rounded & 1) != 0)) {
        ++rounded;
    }
    if (rounded > ~std::uint64_t{0}) {
        return 0;
    }
    char digits[24];
    char *const end = digits + sizeof digits;
    char *start = rounded == 0 ? end : DecimalDigits(static_cast<std::uint64_t>(rounded), end);
    while (end - start < p + 1) {
        *--start = '0';
    }
    const auto count = static_cast<std::size_t>(end - start);
    const std::size_t integerDigits = count - static_cast<std::size_t>(p);
    std::memcpy(out, start, integerDigits);
    if (p == 0) {
        return integerDigits;
    }
    out[integerDigits] = '.';
    std::memcpy(out + integerDigits + 1, start + integerDigits, static_cast<std::size_t>(p));
    return count + 1;
}

} // namespace

bool ConvertFloatDirectly(const Conversion &conv, double value, DirectFloat &text)
{
    const std::int64_t precision = SizingPrecision(conv);
    if ((conv.flags & kAlternate) != 0 || precision > kMaxDirectPrecision ||
        !PlatformWritesWhatToCharsWrites()) {
        return false;
    }
    if (std::signbit(value)) {
        text.sign = '-';
    } else if ((conv.flags & kSign) != 0) {
        text.sign = '+';
    } else if ((conv.flags & kSpace) != 0) {
        text.sign = ' ';
    }
    const double magnitude = std::fabs(value);
    text.finite = std::isfinite(magnitude);
    char *const digits = text.digits;
    const int p = static_cast<int>(precision);
    switch (conv.type | 0x20) { // the lower-case conversion
    case 'f':
        if (text.finite && (text.length = SmallFixedText(magnitude, p, digits)) != 0) {
            break;
        }
        text.length = static_cast<std::size_t>(
            std::to_chars(digits, digits + DirectFloat::kCapacity, magnitude, std::chars_format::fixed, p)
                .ptr -
            digits);
        break;
    case 'e':
        text.length = static_cast<std::size_t>(std::to_chars(digits, digits + DirectFloat::kCapacity,
                                                             magnitude, std::chars_format::scientific, p)
                                                   .ptr -
                                               digits);
        break;
    default: // 'g'
        if (!text.finite) {
            text.length = static_cast<std::size_t>(
                std::to_chars(digits, digits + DirectFloat::kCapacity, magnitude).ptr - digits);
        } else {
            text.length = GeneralText(magnitude, p == 0 ? 1 : p, digits);
        }
        break;
    }
    if (conv.type >= 'A' && conv.type <= 'Z') {
        for (std::size_t i = 0; i < text.length; ++i) {
            if (digits[i] >= 'a' && digits[i] <= 'z') {
                digits[i] = static_cast<char>(digits[i] - ('a' - 'A'));
            }
        }
    }
    return true;
}

} // namespace uvo::format
