/*
 * Exports the wide string copies as instances of the shared copy templates.
 */
#include <uvofyrofw/bounded_string.h>

#include "string/string_copy.h"

extern "C" errno_t wcscpy_s(wchar_t *strDest, size_t destMax, const wchar_t *strSrc)
{
    return uvo::bounded::CopyString(strDest, destMax, strSrc);
}

extern "C" errno_t wcsncpy_s(wchar_t *strDest, size_t destMax, const wchar_t *strSrc, size_t count)
{
    // With strDest equal to strSrc nothing is written: count 3 on L"abcdef" leaves all six
    // characters.
    return uvo::bounded::CopyStringCount<wchar_t, uvo::bounded::SelfCopy::WritesNothing>(strDest, destMax,
                                                                                         strSrc, count);
}
