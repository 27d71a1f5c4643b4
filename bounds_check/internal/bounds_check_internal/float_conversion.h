// Floating-point conversions of every formatting engine: the directive the
// platform's printf is given, rebuilt from what the engine parsed, and the
// one call through which every engine reaches the platform.
#ifndef UVOFYROFW_BOUNDS_CHECK_INTERNAL_FLOAT_CONVERSION_H
#define UVOFYROFW_BOUNDS_CHECK_INTERNAL_FLOAT_CONVERSION_H

#include <cstddef>
#include <cstdint>

#include <bounds_check_internal/format_grammar.h>

namespace uvo::format {

struct FloatValue {
    bool isLong = false;
    double value = 0;
    long double longValue = 0;
};

// Characters a floating-point text may take besides its precision digits:
// the integer digits of the largest finite value (309 for a double, 4933 for
// a long double), the sign, the point and the exponent, with some margin.
// The engines size their buffers and their precision limits from these.
inline constexpr std::int64_t kDoubleTextOverhead = 349;
inline constexpr std::int64_t kLongDoubleTextOverhead = 4972;

inline std::int64_t TextOverhead(const FloatValue &value)
{
    return value.isLong ? kLongDoubleTextOverhead : kDoubleTextOverhead;
}

// The precision a floating-point conversion is sized for: the given one, or
// printf's default of 6.
inline std::int64_t SizingPrecision(const Conversion &conv)
{
    return conv.precision >= 0 ? conv.precision : 6;
}

// The directive handed to the platform: '%', the flags, the width and
// precision as digits (never '*'), 'L' only for a long double, and the
// conversion character. Modifiers the platform would read differently (ll,
// I64, N, w, h) are left out, so that it reads exactly the argument the
// engine took. Room: '%', five flags, ten width digits, '.', ten precision
// digits, 'L', the conversion character and the terminator.
struct FloatDirective {
    char text[32];
};

FloatDirective RebuildFloatDirective(const Conversion &conv, const FloatValue &value);

// Formats the value by its rebuilt directive into buffer, which holds size
// bytes. Returns the platform's count; a count of size or more means the
// text did not fit and the buffer holds a cut copy.
int DelegateFloat(char *buffer, std::size_t size, const Conversion &conv, const FloatValue &value);

} // namespace uvo::format

#endif
