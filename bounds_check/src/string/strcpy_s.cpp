// Byte-string copies; short strings are copied inline.
#include <uvofyrofw/bounded_string.h>

#include "string/string_copy.h"

using uvo::bounded::SelfCopy;

extern "C" errno_t strcpy_s(char *strDest, size_t destMax, const char *strSrc)
{
    return uvo::bounded::CopyString(strDest, destMax, strSrc);
}

// When strDest equals strSrc the terminator is still written: count 3 on "abcdef" leaves "abc".
extern "C" errno_t strncpy_s(char *strDest, size_t destMax, const char *strSrc, size_t count)
{
    return uvo::bounded::CopyStringCount<char, SelfCopy::WritesTerminator>(strDest, destMax, strSrc, count);
}

// Runs the checks without copying, yet a null or too long source still empties a valid strDest.
extern "C" errno_t strcpy_error(char *strDest, size_t destMax, const char *strSrc)
{
    return uvo::bounded::CheckCopyString(strDest, destMax, strSrc);
}

extern "C" errno_t strncpy_error(char *strDest, size_t destMax, const char *strSrc, size_t count)
{
    // The check needs somewhere to put the length; it is not used here.
    size_t len = 0;
    return uvo::bounded::CheckCopyCount(strDest, destMax, strSrc, count, &len);
}
