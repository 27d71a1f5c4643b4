#include "bounds_check/src/input/sec_input.h"

#include "bounds_check/src/input/scan_engine.h"

namespace {

template <typename CharT> int Scan(SecFileStream &stream, const CharT *format, va_list args)
{
    using namespace uvo_input;
    if ((stream.flag & kStringStream) != 0) {
        return ScanEngine<CharT, StringInput<CharT>>(stream, format, args).Run();
    }
    return ScanEngine<CharT, StreamInput<CharT>>(stream, format, args).Run();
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
