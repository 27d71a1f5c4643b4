#include "bounds_check/src/input/sec_input.h"

#include "bounds_check/src/input/scan_engine.h"

int SecInputS(SecFileStream *stream, const char *cformat, va_list argList)
{
    return uvo_input::ScanEngine<char>(*stream, cformat, argList).Run();
}

int SecInputSW(SecFileStream *stream, const wchar_t *cformat, va_list argList)
{
    return uvo_input::ScanEngine<wchar_t>(*stream, cformat, argList).Run();
}
