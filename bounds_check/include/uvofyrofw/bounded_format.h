/* Bounded formatted output: printf-style formatting into a destination of
   known capacity, never written beyond it. Floating-point conversions are
   formatted by the platform's C library; everything else by the runtime.

   Each function returns the number of characters written (without the
   terminating zero) or -1; on -1 the destination holds an empty string,
   except where a function below says that the cut output stays. */
#ifndef UVOFYROFW_BOUNDED_FORMAT_H
#define UVOFYROFW_BOUNDED_FORMAT_H

#include <stdarg.h>

#include <uvofyrofw/bounded_types.h>
#include <uvofyrofw/export.h>

/* Format checking of the byte functions below (their declarations' format
   attribute): GCC and Clang check each call's arguments against a literal
   format as they do for printf, so "%d" given a long, or a missing argument,
   warns at compile time. Define BOUNDED_NO_FORMAT_CHECK before including
   this header in code that uses this grammar's own modifiers (I64, I32, q,
   w, Z, N, %C and %S for wide text), which printf's checking does not know. */
#if defined(__GNUC__) && !defined(BOUNDED_NO_FORMAT_CHECK)
#define BOUNDED_PRINTF_FORMAT(formatIndex, firstArgIndex)                                                    \
    __attribute__((format(printf, formatIndex, firstArgIndex)))
#else
#define BOUNDED_PRINTF_FORMAT(formatIndex, firstArgIndex)
#endif

UVO_EXTERN_C_BEGIN

/* The engines. count is the capacity in characters, terminating zero
   included; string and format must be non-null and count at least 1.
   Returns the characters written, -1 for an invalid format or an
   unconvertible character (string[0] set to zero), or -2 when the output did
   not fit (cut to count - 1 characters and terminated). */
UVO_EXPORT int SecVsnprintfImpl(char *string, int count, const char *format, va_list argList);
UVO_EXPORT int SecVswprintfImpl(wchar_t *string, int count, const wchar_t *format, va_list argList);

/* Output that does not fit is an error: -1 and an empty destination.
   destMax: 1 to BOUNDED_MEM_MAX_LEN. */
UVO_EXPORT int sprintf_s(char *strDest, size_t destMax, const char *format, ...) BOUNDED_PRINTF_FORMAT(3, 4);
UVO_EXPORT int vsprintf_s(char *strDest, size_t destMax, const char *format, va_list argList)
    BOUNDED_PRINTF_FORMAT(3, 0);

/* Writes at most count characters (count up to 0x7FFFFFFE). When destMax
   exceeds count, output longer than count returns -1 and keeps its first
   count characters; otherwise output that does not fit empties the
   destination. */
UVO_EXPORT int snprintf_s(char *strDest, size_t destMax, size_t count, const char *format, ...)
    BOUNDED_PRINTF_FORMAT(4, 5);
UVO_EXPORT int vsnprintf_s(char *strDest, size_t destMax, size_t count, const char *format, va_list argList)
    BOUNDED_PRINTF_FORMAT(4, 0);

/* Output that does not fit is cut to destMax - 1 characters, which is then
   the result. */
UVO_EXPORT int snprintf_truncated_s(char *strDest, size_t destMax, const char *format, ...)
    BOUNDED_PRINTF_FORMAT(3, 4);
UVO_EXPORT int vsnprintf_truncated_s(char *strDest, size_t destMax, const char *format, va_list argList)
    BOUNDED_PRINTF_FORMAT(3, 0);

/* Wide form of sprintf_s; destMax in wide characters, 1 to
   BOUNDED_WCHAR_MAX_LEN. */
UVO_EXPORT int swprintf_s(wchar_t *strDest, size_t destMax, const wchar_t *format, ...);
UVO_EXPORT int vswprintf_s(wchar_t *strDest, size_t destMax, const wchar_t *format, va_list argList);

UVO_EXTERN_C_END

#endif
