/*
 * Formats into a byte buffer and treats text that does not fit as a usable, shortened result. The
 * variadic form forwards to the va_list form, which maps the engine's status to the return value.
 */
#include <uvofyrofw/bounded_format.h>

#include "output/bounded_engine.h"
#include "output/destination_check.h"

int vsnprintf_truncated_s(char *strDest, size_t destMax, const char *format, va_list argList)
{
    using namespace uvo::format;
    if (!IsWritableDestination(strDest, destMax, BOUNDED_MEM_MAX_LEN) || format == nullptr) {
        return RejectCall(strDest, destMax, BOUNDED_MEM_MAX_LEN);
    }
    const FormatOutcome outcome = RunBoundedEngine(strDest, static_cast<int>(destMax), format, argList);
    switch (outcome.status) {
    case EngineStatus::Ok:
        return outcome.count;
    case EngineStatus::Full:
        // A cut text reports the characters kept, not the length the full text would have had:
        // destMax 8 gives 7. A text of exactly 7 characters returns the same value.
        return static_cast<int>(destMax) - 1; // the cut text stays
    case EngineStatus::FormatError:
        break;
    }
    return -1;
}

int snprintf_truncated_s(char *strDest, size_t destMax, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = vsnprintf_truncated_s(strDest, destMax, format, args);
    va_end(args);
    return written;
}
