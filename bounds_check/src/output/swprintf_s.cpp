/*
 * Formats wide strings on an all-or-nothing basis, with the variadic form forwarding to the
 * va_list form. Both the check and the rejection must use the wide limit.
 */
#include <uvofyrofw/bounded_format.h>

#include "output/bounded_engine.h"
#include "output/destination_check.h"

int vswprintf_s(wchar_t *strDest, size_t destMax, const wchar_t *format, va_list argList)
{
    using namespace uvo::format;
    if (!IsWritableDestination(strDest, destMax, BOUNDED_WCHAR_MAX_LEN) || format == nullptr) {
        return RejectCall(strDest, destMax, BOUNDED_WCHAR_MAX_LEN);
    }
    const FormatOutcome outcome = RunBoundedEngine(strDest, static_cast<int>(destMax), format, argList);
    // A full buffer counts as failure too, so a caller gets the complete text or an empty string.
    if (outcome.status != EngineStatus::Ok) {
        strDest[0] = L'\0';
        return -1;
    }
    return outcome.count;
}

int swprintf_s(wchar_t *strDest, size_t destMax, const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = vswprintf_s(strDest, destMax, format, args);
    va_end(args);
    return written;
}
