#include <uvofyrofw/bounded_format.h>

#include "output/destination_check.h"

int vswprintf_s(wchar_t *strDest, size_t destMax, const wchar_t *format, va_list argList)
{
    using namespace uvo::format;
    if (!IsWritableDestination(strDest, destMax, BOUNDED_WCHAR_MAX_LEN) || format == nullptr) {
        return RejectCall(strDest, destMax, BOUNDED_WCHAR_MAX_LEN);
    }
    const int written = SecVswprintfImpl(strDest, static_cast<int>(destMax), format, argList);
    if (written < 0) {
        strDest[0] = L'\0';
        return -1;
    }
    return written;
}

int swprintf_s(wchar_t *strDest, size_t destMax, const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = vswprintf_s(strDest, destMax, format, args);
    va_end(args);
    return written;
}
