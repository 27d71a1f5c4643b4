/*
 * Has the platform's vsnprintf format a floating value from an already parsed conversion.
 * DelegateFloat rebuilds the directive as text, with width and precision spelled out as digits, so
 * the value is the only variadic argument left to pass.
 */
#include <bounds_check_internal/float_conversion.h>

#include <cstdarg>
#include <cstdio>

namespace uvo::format {
namespace {

char *WriteDecimal(char *p, std::int64_t value)
{
    // Digits are produced lowest first and copied out backwards: 120 is held as 0, 2, 1. Twenty
    // places are enough for a non-negative 64-bit value, which has at most 19 digits.
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) {
        *p++ = digits[--n];
    }
    return p;
}

int CallPlatform(char *buffer, std::size_t size, const char *directive, ...)
{
    va_list args;
    va_start(args, directive);
    const int n = std::vsnprintf(buffer, size, directive, args);
    va_end(args);
    return n;
}

} // namespace

FloatDirective RebuildFloatDirective(const Conversion &conv, const FloatValue &value)
{
    FloatDirective directive;
    char *p = directive.text;
    *p++ = '%';
    if ((conv.flags & kLeft) != 0) {
        *p++ = '-';
    }
    if ((conv.flags & kSign) != 0) {
        *p++ = '+';
    }
    if ((conv.flags & kSpace) != 0) {
        *p++ = ' ';
    }
    if ((conv.flags & kZeroPad) != 0) {
        *p++ = '0';
    }
    if ((conv.flags & kAlternate) != 0) {
        *p++ = '#';
    }
    // A width of 0 is left out, because its digit would be read as the zero-padding flag.
    if (conv.width > 0) {
        p = WriteDecimal(p, conv.width);
    }
    if (conv.precision >= 0) {
        *p++ = '.';
        p = WriteDecimal(p, conv.precision);
    }
    if (value.isLong) {
        *p++ = 'L';
    }
    *p++ = conv.type;
    *p = '\0';
    return directive;
}

int DelegateFloat(char *buffer, std::size_t size, const Conversion &conv, const FloatValue &value)
{
    const FloatDirective directive = RebuildFloatDirective(conv, value);
    // The argument's type must match the L in the directive, so both depend on isLong.
    return value.isLong ? CallPlatform(buffer, size, directive.text, value.longValue)
                        : CallPlatform(buffer, size, directive.text, value.value);
}

} // namespace uvo::format
