/* Bounded formatted input. Every c, s and [ conversion takes, after its
   pointer, the number of elements the destination holds (an unsigned int);
   a field that does not fit leaves the destination empty. The functions
   return the number of fields assigned, or -1 when input ended before any
   conversion or the call failed. */
#ifndef UVOFYROFW_BOUNDED_SCAN_H
#define UVOFYROFW_BOUNDED_SCAN_H

#include <stdarg.h>
#include <stdio.h>
#include <wchar.h>

#include <uvofyrofw/export.h>

UVO_EXTERN_C_BEGIN

/* From a string, from standard input and from a stream; the v forms take
   the destinations in a va_list. */
UVO_EXPORT int sscanf_s(const char *buffer, const char *format, ...);
UVO_EXPORT int vsscanf_s(const char *buffer, const char *format, va_list argList);
UVO_EXPORT int scanf_s(const char *format, ...);
UVO_EXPORT int vscanf_s(const char *format, va_list argList);
UVO_EXPORT int fscanf_s(FILE *stream, const char *format, ...);
UVO_EXPORT int vfscanf_s(FILE *stream, const char *format, va_list argList);

/* The same for wide input. */
UVO_EXPORT int swscanf_s(const wchar_t *buffer, const wchar_t *format, ...);
UVO_EXPORT int vswscanf_s(const wchar_t *buffer, const wchar_t *format, va_list argList);
UVO_EXPORT int wscanf_s(const wchar_t *format, ...);
UVO_EXPORT int vwscanf_s(const wchar_t *format, va_list argList);
UVO_EXPORT int fwscanf_s(FILE *stream, const wchar_t *format, ...);
UVO_EXPORT int vfwscanf_s(FILE *stream, const wchar_t *format, va_list argList);

/* Empties the destination of the format's first conversion when it is an
   unsuppressed c, s or [ conversion and the input string is empty (or, for s,
   too long to scan): its first element becomes zero. */
UVO_EXPORT void SecClearDestBuf(const char *buffer, const char *format, va_list argList);
UVO_EXPORT void SecClearDestBufW(const wchar_t *buffer, const wchar_t *format, va_list argList);

UVO_EXTERN_C_END

#endif
