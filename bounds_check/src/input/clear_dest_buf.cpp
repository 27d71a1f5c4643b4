/*
 * Writes a terminator into the destination of a format's first conversion, so that a scan which
 * stores nothing leaves an empty string there. The byte and wide entry points share one template,
 * which parses the directive as the engine does.
 */
#include <uvofyrofw/bounded_scan.h>

#include "input/scan_directive.h"
#include "input/scan_set.h"

namespace uvo::scan {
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
    ScanDirective directive;
    // A suppressed conversion takes no argument, so the first pointer would belong to a later one.
    if (ParseScanDirective(p, directive) != DirectiveResult::Ok || directive.suppress) {
        return;
    }
    if (directive.lower == '[') {
        ScanSetExtent extent;
        bool negated;
        if (!ParseScanSet(p, extent, negated)) {
            return;
        }
    } else if (directive.lower != 'c' && directive.lower != 's') {
        // "%%" also ends here: "%%%s" clears nothing.
        return;
    }
    const bool emptyInput = buffer == nullptr || buffer[0] == 0;
    // Blank input such as "  " ends before %s stores anything, so %s is cleared whatever the
    // input.
    if (!emptyInput && directive.lower != 's') {
        return;
    }
    va_list args;
    // Reading from a copy leaves the caller's list at its first argument.
    va_copy(args, argList);
    void *dest = va_arg(args, void *);
    const unsigned elements = va_arg(args, unsigned);
    va_end(args);
    if (dest == nullptr || elements == 0) {
        return;
    }
    // Without a width modifier the destination is bytes, even for a wide format.
    if (directive.dest == DestWidth::Wide) {
        *static_cast<wchar_t *>(dest) = 0;
    } else {
        *static_cast<char *>(dest) = 0;
    }
}

} // namespace
} // namespace uvo::scan

extern "C" void SecClearDestBuf(const char *buffer, const char *format, va_list argList)
{
    uvo::scan::ClearFirstDestination(buffer, format, argList);
}

extern "C" void SecClearDestBufW(const wchar_t *buffer, const wchar_t *format, va_list argList)
{
    uvo::scan::ClearFirstDestination(buffer, format, argList);
}
