/* With BOUNDED_NO_FORMAT_CHECK the grammar's own modifiers compile without
   format warnings. */
#define BOUNDED_NO_FORMAT_CHECK
#include <uvofyrofw/bounded_format.h>

int OwnModifiers(char *dest, size_t size, long long wide, const wchar_t *text)
{
    int n = sprintf_s(dest, size, "%I64d %I32d", wide, 5);
    n += snprintf_s(dest, size, size - 1, "%S %wc", text, text[0]);
    n += snprintf_truncated_s(dest, size, "%qd %Zd %Nd", wide, wide, 1);
    return n;
}
