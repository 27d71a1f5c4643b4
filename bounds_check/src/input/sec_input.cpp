#include "input/sec_input.h"

#include "input/scan_engine.h"

namespace uvo::scan {
namespace {

template <typename CharT> ScanOutcome ScanAny(InputStream &stream, const CharT *format, va_list args)
{
    va_list list;
    va_copy(list, args);
    ScanSet<ScanTraits<CharT>::kScanSetChars> scanSet;
    const ScanOutcome outcome =
        (stream.kindFlags & kStringStream) != 0
            ? ScanEngine<CharT, StringInput<CharT>>(stream, format, list, scanSet).Run()
            : ScanEngine<CharT, StreamInput<CharT>>(stream, format, list, scanSet).Run();
    va_end(list);
    return outcome;
}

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
