/* Calls to the bounded runtime's printf-style functions, one chosen by CASE:
   case 0 is correct and compiles cleanly; each other case passes arguments
   that do not match its format (or a format the printf grammar rejects) and
   must draw a format warning, in C and in C++. */
#include <uvofyrofw/bounded_format.h>

#define CASE_COUNT 7

int Call(char *dest, size_t size, long wide, const char *text, va_list args)
{
#if CASE == 0
    (void)args;
    return sprintf_s(dest, size, "%ld %s %zu", wide, text, size);
#elif CASE == 1
    (void)text, (void)args;
    return sprintf_s(dest, size, "%d", wide);
#elif CASE == 2
    (void)wide, (void)args;
    return sprintf_s(dest, size, "%s and %s", text);
#elif CASE == 3
    (void)wide, (void)args;
    return snprintf_s(dest, size, size - 1, "%u", text);
#elif CASE == 4
    (void)wide, (void)text, (void)args;
    return snprintf_truncated_s(dest, size, "%ld", 1);
#elif CASE == 5
    (void)wide, (void)text;
    return vsprintf_s(dest, size, "%k", args);
#elif CASE == 6
    (void)wide, (void)text;
    return vsnprintf_s(dest, size, size - 1, "%", args);
#elif CASE == 7
    (void)wide, (void)text;
    return vsnprintf_truncated_s(dest, size, "%y", args);
#endif
}
