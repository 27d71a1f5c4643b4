// A program for the tests of the host log service that need a process of
// their own. In modes return, exit and thread-exit it logs one record of
// each level, then COUNT numbered records, and ends as the mode says; a
// static object logs one more record when it is destroyed, after main.
// In mode crash it logs one more error record and is killed at once
// (SIGKILL: no exit handler runs). In mode fork-first-record the process
// forks while another thread logs its first record, and the child logs one;
// it exits 0 when the child did (COUNT is not used).
//   log_probe return|exit|thread-exit|crash|fork-first-record COUNT
#include <uvo_contracts/kolog.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const ZETO::Kodiag::KologLabel kLabel = {3, 0xD002BA1, "UVO_FYRO"};

struct LogsWhenDestroyed {
    ~LogsWhenDestroyed() { ZETO::Kodiag::Kolog::Info(kLabel, "probe destroyed"); }
} g_logsWhenDestroyed;

// The child's exit status, or -1 when it did not end within 5 seconds.
int WaitForChild(pid_t child)
{
    for (int waited = 0; waited < 5000; ++waited) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(1000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

int ForkAtTheFirstRecord()
{
    std::atomic<bool> logging{false};
    std::thread first([&] {
        logging.store(true);
        ZETO::Kodiag::Kolog::Info(kLabel, "probe first");
    });
    while (!logging.load()) {
    }
    const pid_t child = fork();
    if (child == 0)
        _exit(ZETO::Kodiag::Kolog::Info(kLabel, "probe child") > 0 ? 0 : 1);
    first.join();
    return child > 0 && WaitForChild(child) == 0 ? 0 : 3;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    if (strcmp(argv[1], "fork-first-record") == 0)
        return ForkAtTheFirstRecord();
    ZETO::Kodiag::Kolog::Debug(kLabel, "probe debug");
    ZETO::Kodiag::Kolog::Info(kLabel, "probe info");
    ZETO::Kodiag::Kolog::Error(kLabel, "probe error");
    const int count = atoi(argv[2]);
    for (int i = 0; i < count; ++i)
        ZETO::Kodiag::Kolog::Info(kLabel, "probe %d", i);
    if (strcmp(argv[1], "exit") == 0)
        exit(0);
    if (strcmp(argv[1], "crash") == 0) {
        ZETO::Kodiag::Kolog::Error(kLabel, "probe error before the crash");
        kill(getpid(), SIGKILL);
    }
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
