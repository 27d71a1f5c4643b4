// Floating-point conversions are delegated to the platform's printf: this is
// the one call through which every engine reaches it.
#ifndef UVOFYROFW_BOUNDS_CHECK_INTERNAL_FLOAT_DELEGATE_H
#define UVOFYROFW_BOUNDS_CHECK_INTERNAL_FLOAT_DELEGATE_H

#include <cstddef>

#include <bounds_check_internal/format_grammar.h>

namespace uvo::format {

struct FloatValue {
    bool isLong = false;
    double value = 0;
    long double longValue = 0;
};

// Formats one value with the directive text spec (a single
// floating-point conversion) into buffer, which holds size bytes. The width
// and precision are passed as arguments when they came from '*' (the width
// negated for left-justify, as the directive still holds its '*').
// Returns the platform's count; a count of size or more means the text did
// not fit and the buffer holds a cut copy.
int FormatFloat(char *buffer, std::size_t size, const char *spec, const Conversion &conv,
                const FloatValue &value);

} // namespace uvo::format

#endif
