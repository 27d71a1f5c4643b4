/*
 * Formats into a byte buffer that is limited both by its capacity and by a caller's count. The
 * variadic function only gathers its arguments for the va_list one, which checks them, runs the
 * bounded engine once and turns its outcome into a return value.
 */
#include <uvofyrofw/bounded_format.h>

#include "output/bounded_engine.h"
#include "output/destination_check.h"

namespace {
constexpr size_t kMaxCount = 0x7FFFFFFE;
}

int vsnprintf_s(char *strDest, size_t destMax, size_t count, const char *format, va_list argList)
{
    using namespace uvo::format;
    if (!IsWritableDestination(strDest, destMax, BOUNDED_MEM_MAX_LEN) || format == nullptr ||
        count > kMaxCount) {
        return RejectCall(strDest, destMax, BOUNDED_MEM_MAX_LEN);
    }
    // The smaller limit wins, with one place added to count for the terminator. With destMax 10
    // and count 4 the engine gets 5; with destMax 4 and count 10 it gets 4. The bound on count
    // keeps count + 1 within int.
    const bool countLimits = destMax > count;
    const FormatOutcome outcome =
        RunBoundedEngine(strDest, static_cast<int>(countLimits ? count + 1 : destMax), format, argList);
    if (outcome.status == EngineStatus::Ok) {
        return outcome.count;
    }
    // Cut to count characters by the engine: that text stays.
    if (!(countLimits && outcome.status == EngineStatus::Full)) {
        strDest[0] = '\0';
    }
    // Text cut to count also ends here, so -1 does not imply an empty strDest.
    return -1;
}

int snprintf_s(char *strDest, size_t destMax, size_t count, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = vsnprintf_s(strDest, destMax, count, format, args);
    va_end(args);
    return written;
}
