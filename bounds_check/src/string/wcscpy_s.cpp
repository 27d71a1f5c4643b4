#include <uvofyrofw/bounded_string.h>

#include "string/string_copy.h"

extern "C" errno_t wcscpy_s(wchar_t *strDest, size_t destMax, const wchar_t *strSrc)
{
    return bounded::CopyString(strDest, destMax, strSrc);
}

extern "C" errno_t wcsncpy_s(wchar_t *strDest, size_t destMax, const wchar_t *strSrc, size_t count)
{
    return bounded::CopyStringCount<wchar_t, bounded::SelfCopy::WritesNothing>(strDest, destMax, strSrc,
                                                                               count);
}
