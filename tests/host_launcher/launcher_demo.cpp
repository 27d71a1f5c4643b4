// A program for the launcher test: it logs one record through the platform
// log service stand-in and exits with status 5, which the launcher returns.
#include <uvo_contracts/kolog.h>

int main()
{
    const ZETO::Kodiag::KologLabel label = {3, 0xD002BA1, "UVO_FYRO"};
    return ZETO::Kodiag::Kolog::Info(label, "launcher demo %d", 7) > 0 ? 5 : 1;
}
