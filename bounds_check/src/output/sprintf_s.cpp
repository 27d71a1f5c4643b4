/*
 * Formats into a byte buffer on an all-or-nothing basis. The variadic form forwards to the va_list
 * form, which passes the whole capacity to the bounded engine.
 */
#include <uvofyrofw/bounded_format.h>

#include "output/bounded_engine.h"
#include "output/destination_check.h"

int vsprintf_s(char *strDest, size_t destMax, const char *format, va_list argList)
{
    using namespace uvo::format;
    if (!IsWritableDestination(strDest, destMax, BOUNDED_MEM_MAX_LEN) || format == nullptr) {
        return RejectCall(strDest, destMax, BOUNDED_MEM_MAX_LEN);
    }
    const FormatOutcome outcome = RunBoundedEngine(strDest, static_cast<int>(destMax), format, argList);
    // Text that did not fit is treated like a format error: the partial output is dropped by
    // emptying the string.
    if (outcome.status != EngineStatus::Ok) {
        strDest[0] = '\0';
        return -1;
    }
    return outcome.count;
}

int sprintf_s(char *strDest, size_t destMax, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = vsprintf_s(strDest, destMax, format, args);
    va_end(args);
    return written;
}
