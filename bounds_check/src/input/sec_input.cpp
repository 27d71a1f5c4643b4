/*
 * Runs one scan over an InputStream and reports how it ended. The format's character type selects
 * the byte or wide engine, and the stream's flags select string or FILE input. Both Scan overloads
 * return the full outcome, which the SecInput functions reduce to one integer.
 */
#include "input/sec_input.h"

#include <type_traits>

#include "input/scan_engine.h"

namespace uvo::scan {
namespace {

template <typename CharT> ScanOutcome ScanAny(InputStream &stream, const CharT *format, va_list args)
{
    // The engine consumes this copy, so the caller's args stays at its first destination and the
    // caller still ends it.
    va_list list;
    va_copy(list, args);
    ScanSet<ScanTraits<CharT>::kScanSetChars> scanSet;
    ScanOutcome outcome;
    if ((stream.kindFlags & kStringStream) != 0) {
        outcome = ScanEngine<CharT, StringInput<CharT>>(stream, format, list, scanSet).Run();
    } else if constexpr (std::is_same_v<CharT, char>) {
        // One lock for the whole scan: the characters are then read with
        // getc_unlocked, and concurrent scans of one stream do not interleave.
        flockfile(stream.file);
        outcome = ScanEngine<CharT, StreamInput<CharT>>(stream, format, list, scanSet).Run();
        funlockfile(stream.file);
    } else {
        // No lock spans a wide scan: fgetwc locks the FILE for each call, so concurrent scans of
        // one stream can interleave.
        outcome = ScanEngine<CharT, StreamInput<CharT>>(stream, format, list, scanSet).Run();
    }
    va_end(list);
    return outcome;
}

// Unlike CallerResult, keeps early end of input (-1) apart from a failed conversion (-2); fields
// assigned before a failure are not reported.
int EngineResult(const ScanOutcome &outcome)
{
    switch (outcome.end) {
    case ScanEnd::Done:
        return outcome.assigned;
    case ScanEnd::NothingBefore:
        return -1;
    case ScanEnd::Failed:
        break;
    }
    return -2;
}

} // namespace

ScanOutcome Scan(InputStream &stream, const char *format, va_list args)
{
    return ScanAny(stream, format, args);
}

ScanOutcome Scan(InputStream &stream, const wchar_t *format, va_list args)
{
    return ScanAny(stream, format, args);
}

} // namespace uvo::scan

int SecInputS(uvo::scan::InputStream *stream, const char *cformat, va_list argList)
{
    return uvo::scan::EngineResult(uvo::scan::Scan(*stream, cformat, argList));
}

int SecInputSW(uvo::scan::InputStream *stream, const wchar_t *cformat, va_list argList)
{
    return uvo::scan::EngineResult(uvo::scan::Scan(*stream, cformat, argList));
}
