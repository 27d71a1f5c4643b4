#include <uvofyrofw/bounded_scan.h>

#include "bounds_check/src/input/scan_set.h"
#include "bounds_check/src/input/scan_spec.h"

namespace uvo_input {
namespace {

// Only the format's first conversion is looked at.
template <typename CharT>
void ClearFirstDestination(const CharT *buffer, const CharT *format, va_list argList)
{
    if (format == nullptr) {
        return;
    }
    const CharT *p = format;
    while (*p != 0 && *p != '%') {
        ++p;
    }
    if (*p == 0) {
        return;
    }
    ++p;
    ScanSpec spec;
    if (ParseScanSpec(p, spec) != SpecResult::Ok || spec.suppress) {
        return;
    }
    if (spec.lower == '[') {
        ScanSetExtent extent;
        bool negated;
        if (!ParseScanSet(p, extent, negated)) {
            return;
        }
    } else if (spec.lower != 'c' && spec.lower != 's') {
        return;
    }
    const bool emptyInput = buffer == nullptr || buffer[0] == 0;
    if (!emptyInput && spec.lower != 's') {
        return;
    }
    va_list args;
    va_copy(args, argList);
    void *dest = va_arg(args, void *);
    const unsigned elements = va_arg(args, unsigned);
    va_end(args);
    if (dest == nullptr || elements == 0) {
        return;
    }
    if (spec.dest == DestWidth::Wide) {
        *static_cast<wchar_t *>(dest) = 0;
    } else {
        *static_cast<char *>(dest) = 0;
    }
}

} // namespace
} // namespace uvo_input

extern "C" void SecClearDestBuf(const char *buffer, const char *format, va_list argList)
{
    uvo_input::ClearFirstDestination(buffer, format, argList);
}

extern "C" void SecClearDestBufW(const wchar_t *buffer, const wchar_t *format, va_list argList)
{
    uvo_input::ClearFirstDestination(buffer, format, argList);
}
