/* The injected close failures of <uvo_host/close_faults.h>. While none is
   armed, a close costs one atomic load more. */
#define _GNU_SOURCE
#include "close_faults_hook.h"

#include <uvo_host/close_faults.h>

#include <limits.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* Arming stores a path, an errno and a count under fault_mutex; while the count is above zero, a
   check compares the descriptor's link target with that path and uses up one failure on a match. */
static pthread_mutex_t fault_mutex = PTHREAD_MUTEX_INITIALIZER;
static char fault_path[PATH_MAX];
static int fault_err;
static atomic_int faults_left;

void uvo_host_fail_closes(const char *path, int err, int count)
{
    pthread_mutex_lock(&fault_mutex);
    /* A path that does not fit with its terminator disarms, rather than arming a truncated one. */
    if (path == NULL || strlen(path) >= sizeof fault_path)
        count = 0;
    else
        strcpy(fault_path, path);
    fault_err = err;
    atomic_store(&faults_left, count > 0 ? count : 0);
    pthread_mutex_unlock(&fault_mutex);
}

int uvo_take_close_fault(int fd, int *err)
{
    /* Unlocked early exit only: the deciding count is read again under the mutex, as another
       thread may have used the last failure. */
    if (atomic_load_explicit(&faults_left, memory_order_relaxed) <= 0)
        return 0;
    char link[32];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0)
        return 0;
    target[n] = '\0';
    pthread_mutex_lock(&fault_mutex);
    const int hit = atomic_load(&faults_left) > 0 && strcmp(target, fault_path) == 0;
    if (hit) {
        atomic_fetch_sub(&faults_left, 1);
        *err = fault_err;
    }
    pthread_mutex_unlock(&fault_mutex);
    return hit;
}
