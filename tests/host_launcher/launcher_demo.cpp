// A program for the launcher tests: it logs through the platform log service
// stand-in and exits with status 5, which the launcher returns.
//   uvo_launcher_demo [N [ok]]    also logs N numbered records of 100
//                                 characters; with ok it exits with 0
//   uvo_launcher_demo wait FILE   writes its host root into FILE once it is
//                                 ready, waits for SIGINT, SIGTERM or SIGHUP, logs while
//                                 it stops (for a while), and dies of that signal
#include <uvo_contracts/kolog.h>
#include <uvo_host/kolog_control.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const ZETO::Kodiag::KologLabel kLabel = {3, 0xD002BA1, "UVO_FYRO"};

int WaitForAStop(const char *readyFile)
{
    sigset_t stops, previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    ZETO::Kodiag::Kolog::Info(kLabel, "launcher demo waiting");
    FILE *ready = fopen(readyFile, "we");
    if (ready == nullptr)
        return 1;
    const char *root = getenv("UVO_HOST_ROOT");
    fputs(root != nullptr ? root : "", ready);
    fclose(ready);
    int sig = 0;
    sigwait(&stops, &sig);
    // A program that tidies up for a while before it ends, logging as it goes.
    ZETO::Kodiag::Kolog::Info(kLabel, "launcher demo stopping on signal %d", sig);
    usleep(300 * 1000);
    ZETO::Kodiag::Kolog::Info(kLabel, "launcher demo stopped");
    // It dies of the signal, so no exit handler delivers what is queued.
    uvo_kolog_flush();
    signal(sig, SIG_DFL);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    raise(sig);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "wait") == 0)
        return WaitForAStop(argv[2]);
    ZETO::Kodiag::Kolog::Debug(kLabel, "launcher demo debug");
    const int fillers = argc > 1 ? atoi(argv[1]) : 0;
    for (int i = 0; i < fillers; ++i)
        ZETO::Kodiag::Kolog::Info(kLabel, "filler %06d %.*s", i, 86,
                                  "........................................"
                                  "..............................................");
    const int logged = ZETO::Kodiag::Kolog::Info(kLabel, "launcher demo %d", 7) > 0 ? 5 : 1;
    return argc > 2 && strcmp(argv[2], "ok") == 0 ? 0 : logged;
}
