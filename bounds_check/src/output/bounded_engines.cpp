#include <uvofyrofw/bounded_format.h>

#include "output/bounded_engine.h"

int SecVsnprintfImpl(char *string, int count, const char *format, va_list argList)
{
    return uvo::format::RunBoundedEngine(string, count, format, argList);
}

int SecVswprintfImpl(wchar_t *string, int count, const wchar_t *format, va_list argList)
{
    return uvo::format::RunBoundedEngine(string, count, format, argList);
}
