#include "input/sec_input.h"

#include "input/scan_engine.h"

namespace {

template <typename CharT> int Scan(SecFileStream &stream, const CharT *format, va_list args)
{
    using namespace uvo_input;
    va_list list;
    va_copy(list, args);
    ScanSet<ScanTraits<CharT>::kScanSetChars> scanSet;
    const int result = (stream.flag & kStringStream) != 0
                           ? ScanEngine<CharT, StringInput<CharT>>(stream, format, list, scanSet).Run()
                           : ScanEngine<CharT, StreamInput<CharT>>(stream, format, list, scanSet).Run();
    va_end(list);
    return result;
}

} // namespace

int SecInputS(SecFileStream *stream, const char *cformat, va_list argList)
{
    return Scan(*stream, cformat, argList);
}

int SecInputSW(SecFileStream *stream, const wchar_t *cformat, va_list argList)
{
    return Scan(*stream, cformat, argList);
}
