// A program for the exit tests of the host log service: it logs one record
// of each level, then COUNT numbered records, and ends as MODE says. A
// static object logs one more record when it is destroyed, after main.
//   log_probe return|exit|thread-exit COUNT
#include <uvo_contracts/kolog.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

const ZETO::Kodiag::KologLabel kLabel = {3, 0xD002BA1, "UVO_FYRO"};

struct LogsWhenDestroyed {
    ~LogsWhenDestroyed() { ZETO::Kodiag::Kolog::Info(kLabel, "probe destroyed"); }
} g_logsWhenDestroyed;

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    ZETO::Kodiag::Kolog::Debug(kLabel, "probe debug");
    ZETO::Kodiag::Kolog::Info(kLabel, "probe info");
    ZETO::Kodiag::Kolog::Error(kLabel, "probe error");
    const int count = atoi(argv[2]);
    for (int i = 0; i < count; ++i)
        ZETO::Kodiag::Kolog::Info(kLabel, "probe %d", i);
    if (strcmp(argv[1], "exit") == 0)
        exit(0);
    if (strcmp(argv[1], "thread-exit") == 0) {
        // The record just before exit() comes from the exiting thread.
        std::thread([] {
            ZETO::Kodiag::Kolog::Info(kLabel, "probe from the exiting thread");
            exit(0);
        }).join();
        return 1; // not reached
    }
    return strcmp(argv[1], "return") == 0 ? 0 : 2;
}
