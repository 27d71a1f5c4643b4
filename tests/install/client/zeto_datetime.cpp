// The date and time helpers through the utility library's umbrella header.
#include <uvofyrofw/zeto.h>

int main()
{
    int64_t first = ZETO::GetTickCount();
    struct tm now = {};
    bool ok = ZETO::GetSystemCurrentTime(&now) && ZETO::GetSecondsSince1970ToNow() > 0;
    return ok && ZETO::GetTickCount() >= first ? 0 : 1;
}
