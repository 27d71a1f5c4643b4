// The exported scanf functions, byte and wide.
#include <uvofyrofw/bounded_scan.h>

#include "input/scan_entry.h"

using uvo::scan::ScanFile;
using uvo::scan::ScanStdin;
using uvo::scan::ScanString;

extern "C" {

// The character type of the arguments selects the byte or wide ScanString. A null buffer or format
// returns -1 with the destinations untouched, while an empty or overlong string has them cleared
// first.
int vsscanf_s(const char *buffer, const char *format, va_list argList)
{
    return ScanString(buffer, format, argList);
}

// The length is counted in wide characters and passed on in bytes: with a 4-byte wchar_t, L"12"
// gives a stream of 8 bytes.
int vswscanf_s(const wchar_t *buffer, const wchar_t *format, va_list argList)
{
    return ScanString(buffer, format, argList);
}

// Reads stdin character by character, so a character that ends a field can be pushed back to the
// FILE for the next reader.
int vscanf_s(const char *format, va_list argList)
{
    return ScanStdin(format, argList);
}

int vwscanf_s(const wchar_t *format, va_list argList)
{
    return ScanStdin(format, argList);
}

// Passing stdin here takes the same path as vscanf_s, so no byte order mark is dropped from it.
int vfscanf_s(FILE *stream, const char *format, va_list argList)
{
    return ScanFile(stream, format, argList);
}

int vfwscanf_s(FILE *stream, const wchar_t *format, va_list argList)
{
    return ScanFile(stream, format, argList);
}

int sscanf_s(const char *buffer, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is held in a local because va_end must run before the return, also when the scan
    // fails.
    const int result = ScanString(buffer, format, args);
    va_end(args);
    return result;
}

int swscanf_s(const wchar_t *buffer, const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = ScanString(buffer, format, args);
    va_end(args);
    return result;
}

int scanf_s(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = ScanStdin(format, args);
    va_end(args);
    return result;
}

int wscanf_s(const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = ScanStdin(format, args);
    va_end(args);
    return result;
}

int fscanf_s(FILE *stream, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = ScanFile(stream, format, args);
    va_end(args);
    return result;
}

int fwscanf_s(FILE *stream, const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = ScanFile(stream, format, args);
    va_end(args);
    return result;
}

} // extern "C"
