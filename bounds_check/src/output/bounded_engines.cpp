/*
 * Formats into a caller's buffer of fixed capacity, for byte and wide characters alike. Both entry
 * points go through EngineResult, which turns away unusable arguments before RunBoundedEngine runs
 * the engine and terminates the buffer. The outcome then becomes a count, -1 or -2.
 */
#include <uvofyrofw/bounded_format.h>

#include "output/bounded_engine.h"

namespace uvo::format {

// One compiled engine per character type, shared by every entry point.
template <typename CharT>
FormatOutcome RunBoundedEngine(CharT *buffer, int capacity, const CharT *format, va_list args)
{
    // One character is held back for the terminator: with a capacity of 8 the cursor may take 7.
    OutputCursor<CharT> out(buffer, static_cast<std::size_t>(capacity) - 1);
    EngineStatus status;
    {
        FormatEngine<CharT, BoundedPolicy<CharT>> engine(out, args);
        status = engine.Run(format);
    }
    switch (status) {
    case EngineStatus::Ok:
        *out.cursor() = 0;
        return {status, static_cast<int>(out.count())};
    case EngineStatus::Full:
        buffer[capacity - 1] = 0;
        break;
    case EngineStatus::FormatError:
        buffer[0] = 0;
        break;
    }
    return {status, 0};
}

// The header only declares the template, so both character types are instantiated here for its
// other users.
template FormatOutcome RunBoundedEngine(char *, int, const char *, va_list);
template FormatOutcome RunBoundedEngine(wchar_t *, int, const wchar_t *, va_list);

} // namespace uvo::format

namespace {

// The engines' exported result: the count, -1 for a format error, -2 when
// the output did not fit.
template <typename CharT> int EngineResult(CharT *buffer, int capacity, const CharT *format, va_list args)
{
    using namespace uvo::format;
    // A capacity of 0 must stop here: converted to size_t and reduced by 1 it would wrap to
    // SIZE_MAX.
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
