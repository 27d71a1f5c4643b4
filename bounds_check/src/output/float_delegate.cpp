/*
 * Formats a floating value through the platform's vsnprintf, using directive text supplied by the
 * caller. FormatWithStars adds an int for each '*' the conversion records, in the order C expects:
 * width, precision, value.
 */
#include <bounds_check_internal/float_delegate.h>

#include <cstdarg>
#include <cstdio>

namespace uvo::format {
namespace {

int CallPlatform(char *buffer, std::size_t size, const char *spec, ...)
{
    va_list args;
    va_start(args, spec);
    const int n = std::vsnprintf(buffer, size, spec, args);
    va_end(args);
    return n;
}

template <typename Value>
int FormatWithStars(char *buffer, std::size_t size, const char *spec, const Conversion &conv, Value value)
{
    // A negative '*' width means left alignment in C, so a width of 8 with kLeft is passed as -8.
    // The casts are needed because '*' reads an int from the variadic list.
    const int width = static_cast<int>((conv.flags & kLeft) != 0 ? -conv.width : conv.width);
    const int precision = static_cast<int>(conv.precision);
    if (conv.widthFromStar && conv.precisionFromStar) {
        return CallPlatform(buffer, size, spec, width, precision, value);
    }
    if (conv.widthFromStar) {
        return CallPlatform(buffer, size, spec, width, value);
    }
    if (conv.precisionFromStar) {
        return CallPlatform(buffer, size, spec, precision, value);
    }
    return CallPlatform(buffer, size, spec, value);
}

} // namespace

int FormatFloat(char *buffer, std::size_t size, const char *spec, const Conversion &conv,
                const FloatValue &value)
{
    return value.isLong ? FormatWithStars(buffer, size, spec, conv, value.longValue)
                        : FormatWithStars(buffer, size, spec, conv, value.value);
}

} // namespace uvo::format
