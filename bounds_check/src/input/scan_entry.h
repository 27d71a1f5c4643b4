// The entry checks shared by the byte and wide scanf functions, and the
// stream each of them scans.
#ifndef UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_ENTRY_H
#define UVOFYROFW_BOUNDS_CHECK_INPUT_SCAN_ENTRY_H

#include <uvofyrofw/bounded_scan.h>
#include <uvofyrofw/bounded_types.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "input/input_stream.h"
#include "input/sec_input.h"

namespace uvo::scan {

inline void ClearDest(const char *buffer, const char *format, va_list args)
{
    SecClearDestBuf(buffer, format, args);
}
inline void ClearDest(const wchar_t *buffer, const wchar_t *format, va_list args)
{
    SecClearDestBufW(buffer, format, args);
}
// The length of an input string, measured up to one above the runtime's
// size limit: longer strings are refused.
inline size_t LengthBelow(const char *s, size_t limit)
{
    return strnlen(s, limit);
}
inline size_t LengthBelow(const wchar_t *s, size_t limit)
{
    return wcsnlen(s, limit);
}

template <typename CharT> int ScanString(const CharT *buffer, const CharT *format, va_list args)
{
    constexpr size_t kLimit = (sizeof(CharT) == 1 ? BOUNDED_MEM_MAX_LEN : BOUNDED_WCHAR_MAX_LEN) + 1;
    if (buffer == nullptr || format == nullptr) {
        return -1;
    }
    const size_t length = LengthBelow(buffer, kLimit);
    if (length == 0 || length >= kLimit) {
        ClearDest(buffer, format, args);
        return -1;
    }
    InputStream stream = MakeStringStream(buffer, length * sizeof(CharT));
    return CallerResult(Scan(stream, format, args));
}

template <typename CharT> int ScanStdin(const CharT *format, va_list args)
{
    if (format == nullptr || stdin == nullptr) {
        return -1;
    }
    InputStream stream = MakeFileStream(stdin, kCharStream);
    return CallerResult(Scan(stream, format, args));
}

template <typename CharT> int ScanFile(FILE *file, const CharT *format, va_list args)
{
    if (file == nullptr || format == nullptr) {
        return -1;
    }
    if (file == stdin) {
        return ScanStdin(format, args);
    }
    // Byte files are read from the FILE's own buffer (byte_file.h); wide
    // files through the read-ahead buffer (file_read_ahead.h).
    InputStream stream = MakeFileStream(file, sizeof(CharT) == 1 ? kMarkedFileStream : kFileStream);
    return CallerResult(Scan(stream, format, args));
}

} // namespace uvo::scan

#endif
