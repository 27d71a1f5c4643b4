/* fstat, fstat64 and the older __fxstat entries (which ThreadSanitizer's
   fstat calls): the C library's answer, then the device hook's say. */
#define _GNU_SOURCE
#include "real_calls.h"
#include "stat_hook.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sys/stat.h>

typedef int (*uvo_fstat_fn)(int, struct stat *);

/* The 64-bit targets have one layout for both. */
_Static_assert(sizeof(struct stat) == sizeof(struct stat64), "fstat and fstat64 share struct stat");

static uvo_fstat_fn real_fstat;
static pthread_once_t stat_once = PTHREAD_ONCE_INIT;

static void resolve_stat_calls(void)
{
    real_fstat = (uvo_fstat_fn)dlsym(RTLD_NEXT, "fstat");
}

/* Interposers without emulated character devices keep this one. */
__attribute__((weak)) void uvo_device_fstat(int fd, struct stat *st)
{
    (void)fd;
    (void)st;
}

/* Called directly by every entry: through the symbols, a sanitizer's fstat
   (which calls __fxstat) would come back here without end. */
static int stat_and_hook(int fd, struct stat *st)
{
    pthread_once(&stat_once, resolve_stat_calls);
    if (real_fstat == NULL) {
        errno = ENOSYS;
        return -1;
    }
    int ret = real_fstat(fd, st);
    if (ret == 0 && !uvo_in_hook()) {
        uvo_enter_hook();
        uvo_device_fstat(fd, st);
        uvo_leave_hook();
    }
    return ret;
}

int fstat(int fd, struct stat *st)
{
    return stat_and_hook(fd, st);
}

int fstat64(int fd, struct stat64 *st)
{
    return stat_and_hook(fd, (struct stat *)st);
}

/* The version argument of __fxstat selects the layout of struct stat: on the
   64-bit targets every version has fstat's. */
int __fxstat(int version, int fd, struct stat *st)
{
    (void)version;
    return stat_and_hook(fd, st);
}

int __fxstat64(int version, int fd, struct stat64 *st)
{
    (void)version;
    return stat_and_hook(fd, (struct stat *)st);
}
