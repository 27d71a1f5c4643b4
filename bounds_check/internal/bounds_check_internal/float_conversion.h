// Floating-point conversions of every formatting engine: the directive the
// platform's printf is given, rebuilt from what the engine parsed, and the
// one call through which every engine reaches the platform.
#ifndef UVOFYROFW_BOUNDS_CHECK_INTERNAL_FLOAT_CONVERSION_H
#define UVOFYROFW_BOUNDS_CHECK_INTERNAL_FLOAT_CONVERSION_H

#include <cstddef>
#include <cstdint>

#include <bounds_check_internal/format_grammar.h>
#include <bounds_check_internal/format_output.h>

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

// The text of a conversion whose digits the engine produces itself, before
// padding: what the platform writes for the same directive, cut into the
// sign and the rest.
struct DirectFloat {
    static constexpr std::size_t kCapacity = 512;
    char sign = 0;      // '-', '+', ' ' or none
    bool finite = true; // zero padding applies to finite values only
    std::size_t length = 0;
    char digits[kCapacity];
};

// Produces the text of a double for f, F, e, E, g and G, exactly rounded
// (integer arithmetic where 64 bits hold the digits, else std::to_chars),
// when that is byte for byte what the platform writes: no '#' flag, '.' as the locale's decimal point,
// rounding to nearest, and a precision whose text fits DirectFloat. False otherwise: the conversion is then
// delegated.
bool ConvertFloatDirectly(const Conversion &conv, double value, DirectFloat &text);

// Pads the text as the platform does: spaces before it, zeros after the sign
// (finite values without left-justify only), or spaces after it.
template <typename CharT>
WriteStatus WriteFloatField(OutputCursor<CharT> &out, const Conversion &conv, const DirectFloat &text)
{
    const std::int64_t used = static_cast<std::int64_t>(text.length) + (text.sign != 0 ? 1 : 0);
    const std::size_t padding = conv.width > used ? static_cast<std::size_t>(conv.width - used) : 0;
    const bool left = (conv.flags & kLeft) != 0;
    const bool zeros = !left && text.finite && (conv.flags & kZeroPad) != 0;
    WriteStatus status = WriteStatus::Ok;
    if (!left && !zeros && padding > 0) {
        status = out.Fill(' ', padding);
    }
    if (status == WriteStatus::Ok && text.sign != 0) {
        status = out.Put(static_cast<CharT>(text.sign));
    }
    if (status == WriteStatus::Ok && zeros && padding > 0) {
        status = out.Fill('0', padding);
    }
    if (status == WriteStatus::Ok) {
        status = AppendAscii(out, text.digits, text.length);
    }
    if (status == WriteStatus::Ok && left && padding > 0) {
        status = out.Fill(' ', padding);
    }
    return status;
}

} // namespace uvo::format

#endif
