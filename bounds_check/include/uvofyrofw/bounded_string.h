/* Bounded string functions: capacities and counts are in characters (bytes,
   or wide characters for the wcs functions), nothing is written beyond the
   capacity, and a successful call leaves a zero-terminated destination. On
   a result with 128 added the destination was reset to an empty string. */
#ifndef UVOFYROFW_BOUNDED_STRING_H
#define UVOFYROFW_BOUNDED_STRING_H

#include <uvofyrofw/bounded_types.h>
#include <uvofyrofw/export.h>

UVO_EXTERN_C_BEGIN

/* Copies strSrc with its terminator; ERANGE_CLEARED when it does not fit. */
UVO_EXPORT errno_t strcpy_s(char *strDest, size_t destMax, const char *strSrc);
/* Copies at most count characters of strSrc and terminates the result. */
UVO_EXPORT errno_t strncpy_s(char *strDest, size_t destMax, const char *strSrc, size_t count);
/* Appends strSrc; ERANGE_CLEARED when the result does not fit. */
UVO_EXPORT errno_t strcat_s(char *strDest, size_t destMax, const char *strSrc);
/* Appends at most count characters of strSrc and terminates the result. */
UVO_EXPORT errno_t strncat_s(char *strDest, size_t destMax, const char *strSrc, size_t count);

/* The same four for wide strings. */
UVO_EXPORT errno_t wcscpy_s(wchar_t *strDest, size_t destMax, const wchar_t *strSrc);
UVO_EXPORT errno_t wcsncpy_s(wchar_t *strDest, size_t destMax, const wchar_t *strSrc, size_t count);
UVO_EXPORT errno_t wcscat_s(wchar_t *strDest, size_t destMax, const wchar_t *strSrc);
UVO_EXPORT errno_t wcsncat_s(wchar_t *strDest, size_t destMax, const wchar_t *strSrc, size_t count);

/* Splits a string into tokens separated by characters of strDelimit. Pass
   the string on the first call and null afterwards; *context keeps the
   position between calls. Returns null when no token is left. */
UVO_EXPORT char *strtok_s(char *strToken, const char *strDelimit, char **context);
UVO_EXPORT wchar_t *wcstok_s(wchar_t *strToken, const wchar_t *strDelimit, wchar_t **context);

/* Reads one line of standard input into buffer, without its trailing
   carriage returns and line feeds. A longer line is returned in pieces of
   destMax - 1 characters. Returns buffer, or null at end of input, on a
   read error or on invalid arguments. */
UVO_EXPORT char *gets_s(char *buffer, size_t destMax);

/* The argument checks of strcpy_s and strncpy_s, with the same results and
   resets, without copying and without the overlap test. */
UVO_EXPORT errno_t strcpy_error(char *strDest, size_t destMax, const char *strSrc);
UVO_EXPORT errno_t strncpy_error(char *strDest, size_t destMax, const char *strSrc, size_t count);

UVO_EXTERN_C_END

#endif
