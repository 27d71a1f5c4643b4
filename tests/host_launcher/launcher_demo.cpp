// A program for the launcher tests: it logs through the platform log service
// stand-in and exits with status 5, which the launcher returns.
//   uvo_launcher_demo [N]   also logs N numbered records of 100 characters
#include <uvo_contracts/kolog.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    const ZETO::Kodiag::KologLabel label = {3, 0xD002BA1, "UVO_FYRO"};
    ZETO::Kodiag::Kolog::Debug(label, "launcher demo debug");
    const int fillers = argc > 1 ? atoi(argv[1]) : 0;
    for (int i = 0; i < fillers; ++i)
        ZETO::Kodiag::Kolog::Info(label, "filler %06d %.*s", i, 86,
                                  "........................................"
                                  "..............................................");
    return ZETO::Kodiag::Kolog::Info(label, "launcher demo %d", 7) > 0 ? 5 : 1;
}
