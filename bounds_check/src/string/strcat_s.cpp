/*
 * Exports the byte and wide concatenations as instances of one template, chosen by character type
 * and by what bounds the source.
 */
#include <uvofyrofw/bounded_string.h>

#include "string/string_concat.h"

using uvo::bounded::ConcatString;
using uvo::bounded::SourceBound;

extern "C" errno_t strcat_s(char *strDest, size_t destMax, const char *strSrc)
{
    // The final 0 is a placeholder: with Room the template measures the source against destMax
    // minus the destination's length and does not read count.
    return ConcatString<char, SourceBound::Room>(strDest, destMax, strSrc, 0);
}

extern "C" errno_t strncat_s(char *strDest, size_t destMax, const char *strSrc, size_t count)
{
    return ConcatString<char, SourceBound::Count>(strDest, destMax, strSrc, count);
}

extern "C" errno_t wcscat_s(wchar_t *strDest, size_t destMax, const wchar_t *strSrc)
{
    return ConcatString<wchar_t, SourceBound::Room>(strDest, destMax, strSrc, 0);
}

extern "C" errno_t wcsncat_s(wchar_t *strDest, size_t destMax, const wchar_t *strSrc, size_t count)
{
    return ConcatString<wchar_t, SourceBound::Count>(strDest, destMax, strSrc, count);
}
