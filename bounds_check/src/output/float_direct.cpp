#include <langinfo.h>

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstring>

#include <bounds_check_internal/float_conversion.h>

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
