// Forked children in tests, waited for with a bound.
#ifndef UVO_TESTS_SUPPORT_CHILD_PROCESS_H
#define UVO_TESTS_SUPPORT_CHILD_PROCESS_H

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The child's exit status, or -1 when it was killed by a signal or did not
// end within 30 seconds (it is then killed).
inline int WaitForChild(pid_t pid)
{
    int status = 0;
    for (int waited = 0; waited < 3000; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

#endif
