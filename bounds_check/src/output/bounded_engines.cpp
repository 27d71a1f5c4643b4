#include <uvofyrofw/bounded_format.h>

#include "output/bounded_engine.h"

namespace {

// The engines' exported result: the count, -1 for a format error, -2 when
// the output did not fit.
template <typename CharT> int EngineResult(CharT *buffer, int capacity, const CharT *format, va_list args)
{
    using namespace uvo::format;
    if (buffer == nullptr || format == nullptr || capacity < 1) {
        return -1;
    }
    const FormatOutcome outcome = RunBoundedEngine(buffer, capacity, format, args);
    switch (outcome.status) {
    case EngineStatus::Ok:
        return outcome.count;
    case EngineStatus::Full:
        return -2;
    case EngineStatus::FormatError:
        break;
    }
    return -1;
}

} // namespace

int SecVsnprintfImpl(char *string, int count, const char *format, va_list argList)
{
    return EngineResult(string, count, format, argList);
}

int SecVswprintfImpl(wchar_t *string, int count, const wchar_t *format, va_list argList)
{
    return EngineResult(string, count, format, argList);
}
