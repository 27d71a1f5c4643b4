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

constexpr std::uint64_t kPowersOfTen[] = {1u,
                                          10u,
                                          100u,
                                          1000u,
                                          10000u,
                                          100000u,
                                          1000000u,
                                          10000000u,
                                          100000000u,
                                          1000000000u,
                                          10000000000u,
                                          100000000000u,
                                          1000000000000u,
                                          10000000000000u,
                                          100000000000000u,
                                          1000000000000000u,
                                          10000000000000000u,
                                          100000000000000000u,
                                          1000000000000000000u,
                                          10000000000000000000u};
constexpr int kLargestPower = 19;

bool PlatformWritesWhatToCharsWrites()
{
    const char *point = nl_langinfo(RADIXCHAR);
    return point[0] == '.' && point[1] == '\0' && std::fegetround() == FE_TONEAREST;
}

// A finite positive double as mantissa / 2^shift (shift may be negative).
struct BinaryValue {
    std::uint64_t mantissa;
    int shift;
    int exponent; // floor(log2) for normal values
};

BinaryValue Decompose(double magnitude)
{
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const auto biased = static_cast<int>(bits >> 52);
    BinaryValue value{bits & ((std::uint64_t{1} << 52) - 1), 1074, -1074};
    if (biased != 0) {
        value.mantissa |= std::uint64_t{1} << 52;
        value.shift = 1075 - biased;
        value.exponent = biased - 1023;
    }
    return value;
}

// Rounds q + rest / divisor to an integer, ties to even: the platform's
// rounding in round-to-nearest mode.
template <typename T> T RoundHalfEven(T q, T rest, T divisor)
{
    const T other = divisor - rest;
    return (rest > other || (rest == other && (q & 1) != 0)) ? q + 1 : q;
}

// round(value * 10^scale) when exact integer arithmetic covers it: the
// result fits 64 bits, |scale| <= 19, and the binary exponent is in reach.
bool ScaledInteger(const BinaryValue &value, int scale, std::uint64_t &rounded)
{
    if (scale > kLargestPower || scale < -kLargestPower || value.shift < -11) {
        return false;
    }
    const std::uint64_t integer = value.shift <= 0 ? value.mantissa << -value.shift : value.mantissa;
    if (scale >= 0) {
        const unsigned __int128 scaled = static_cast<unsigned __int128>(integer) * kPowersOfTen[scale];
        if (value.shift <= 0) {
            if (scaled > ~std::uint64_t{0}) {
                return false;
            }
            rounded = static_cast<std::uint64_t>(scaled);
            return true;
        }
        if (value.shift > 120) {
            return false;
        }
        const unsigned __int128 q = scaled >> value.shift;
        const unsigned __int128 one = 1;
        const unsigned __int128 result = RoundHalfEven(q, scaled - (q << value.shift), one << value.shift);
        if (result > ~std::uint64_t{0}) {
            return false;
        }
        rounded = static_cast<std::uint64_t>(result);
        return true;
    }
    std::uint64_t divisor = kPowersOfTen[-scale];
    if (value.shift > 0) {
        if (value.shift >= 64 || divisor > (~std::uint64_t{0} >> value.shift)) {
            return false;
        }
        divisor <<= value.shift;
    }
    const std::uint64_t q = integer / divisor;
    rounded = RoundHalfEven(q, integer - q * divisor, divisor);
    return true;
}

// The decimal digits of value, at least count of them (leading zeros),
// written in place.
std::size_t WriteDigits(std::uint64_t value, std::size_t count, char *out)
{
    std::size_t length = 1;
    while (length <= static_cast<std::size_t>(kLargestPower) && value >= kPowersOfTen[length]) {
        ++length;
    }
    if (length < count) {
        length = count;
    }
    char *const start = value == 0 ? out + length : DecimalDigits(value, out + length);
    for (char *zero = out; zero < start; ++zero) {
        *zero = '0';
    }
    return length;
}

// Moves the last p of length digits behind a point.
std::size_t InsertPoint(char *digits, std::size_t length, int p)
{
    if (p == 0) {
        return length;
    }
    const auto fraction = static_cast<std::size_t>(p);
    std::memmove(digits + length - fraction + 1, digits + length - fraction, fraction);
    digits[length - fraction] = '.';
    return length + 1;
}

// f with precision p in integer arithmetic; 0 when out of its reach.
std::size_t FixedText(const BinaryValue &value, int p, char *out)
{
    std::uint64_t rounded;
    if (!ScaledInteger(value, p, rounded)) {
        return 0;
    }
    const std::size_t length = WriteDigits(rounded, static_cast<std::size_t>(p) + 1, out);
    return InsertPoint(out, length, p);
}

// The p + 1 significant digits of e with precision p in integer
// arithmetic, round(value * 10^(p - x)) for the decimal exponent x; false
// when out of its reach.
bool ScientificDigits(const BinaryValue &value, int p, std::uint64_t &digits, int &x)
{
    if (value.mantissa == 0 || p + 1 > kLargestPower || value.exponent < -1022) {
        return false;
    }
    // floor(exponent * log10(2)), which is x or x - 1.
    x = static_cast<int>(std::floor(value.exponent * 0.30102999566398120));
    for (int tries = 0; tries < 3; ++tries) {
        if (!ScaledInteger(value, p - x, digits)) {
            return false;
        }
        if (digits >= kPowersOfTen[p + 1]) {
            ++x; // below 10^(x+1) only before rounding
        } else if (digits < kPowersOfTen[p]) {
            --x;
        } else {
            return true;
        }
    }
    return false;
}

// "e+XX": the exponent with at least two digits.
std::size_t WriteExponent(int x, char *out)
{
    out[0] = 'e';
    out[1] = x < 0 ? '-' : '+';
    return 2 + WriteDigits(static_cast<std::uint64_t>(x < 0 ? -x : x), 2, out + 2);
}

// The first digit, a point unless it is the only one, the others.
std::size_t WriteMantissa(const char *digits, std::size_t count, char *out)
{
    out[0] = digits[0];
    if (count == 1) {
        return 1;
    }
    out[1] = '.';
    std::memcpy(out + 2, digits + 1, count - 1);
    return count + 1;
}

// e with precision p in integer arithmetic; 0 when out of its reach.
std::size_t ScientificText(const BinaryValue &value, int p, char *out)
{
    std::uint64_t significant;
    int x;
    if (!ScientificDigits(value, p, significant, x)) {
        return 0;
    }
    // The digits one place to the right, the first moved before the point.
    std::size_t length = WriteDigits(significant, 0, out + 1);
    out[0] = out[1];
    if (length > 1) {
        out[1] = '.';
        ++length;
    }
    return length + WriteExponent(x, out + length);
}

// g with precision p from its significant digits (count of them, the
// first nonzero unless the value is zero) and exponent x: fixed when
// -4 <= x < p, else scientific; trailing zeros of the fraction dropped.
std::size_t GeneralLayout(const char *digits, std::size_t count, int x, int p, char *out)
{
    std::size_t kept = count;
    while (kept > 1 && digits[kept - 1] == '0') {
        --kept;
    }
    if (x < -4 || x >= p) {
        const std::size_t length = WriteMantissa(digits, kept, out);
        return length + WriteExponent(x, out + length);
    }
    std::size_t length = 0;
    if (x < 0) {
        out[length++] = '0';
        out[length++] = '.';
        for (int i = -1; i > x; --i) {
            out[length++] = '0';
        }
        std::memcpy(out + length, digits, kept);
        return length + kept;
    }
    const auto integerDigits = static_cast<std::size_t>(x) + 1;
    std::memcpy(out, digits, integerDigits);
    length = integerDigits;
    if (kept > integerDigits) {
        out[length++] = '.';
        std::memcpy(out + length, digits + integerDigits, kept - integerDigits);
        length += kept - integerDigits;
    }
    return length;
}

std::size_t ToChars(double magnitude, std::chars_format format, int p, char *out)
{
    return static_cast<std::size_t>(
        std::to_chars(out, out + DirectFloat::kCapacity, magnitude, format, p).ptr - out);
}

// g with precision p: the p significant digits that e with precision p - 1
// gives, in integer arithmetic where 64 bits hold them, else read back from
// std::to_chars's scientific text.
std::size_t GeneralText(double magnitude, const BinaryValue &value, int p, char *out)
{
    std::uint64_t significant;
    int x;
    if (ScientificDigits(value, p - 1, significant, x)) {
        char digits[24];
        return GeneralLayout(digits, WriteDigits(significant, 0, digits), x, p, out);
    }
    char scientific[DirectFloat::kCapacity];
    const std::size_t end = ToChars(magnitude, std::chars_format::scientific, p - 1, scientific);
    const char *e = static_cast<const char *>(std::memchr(scientific, 'e', end));
    std::from_chars(e + (e[1] == '+' ? 2 : 1), scientific + end, x);
    // The mantissa without its point: "d" or "d.ddd".
    char digits[DirectFloat::kCapacity];
    std::size_t count = 0;
    for (const char *c = scientific; c < e; ++c) {
        if (*c != '.') {
            digits[count++] = *c;
        }
    }
    return GeneralLayout(digits, count, x, p, out);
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
    if (!text.finite) {
        text.length = static_cast<std::size_t>(
            std::to_chars(digits, digits + DirectFloat::kCapacity, magnitude).ptr - digits);
    } else {
        const BinaryValue binary = Decompose(magnitude);
        switch (conv.type | 0x20) { // the lower-case conversion
        case 'f':
            text.length = FixedText(binary, p, digits);
            if (text.length == 0) {
                text.length = ToChars(magnitude, std::chars_format::fixed, p, digits);
            }
            break;
        case 'e':
            text.length = ScientificText(binary, p, digits);
            if (text.length == 0) {
                text.length = ToChars(magnitude, std::chars_format::scientific, p, digits);
            }
            break;
        default: // 'g'
            text.length = GeneralText(magnitude, binary, p == 0 ? 1 : p, digits);
            break;
        }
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
