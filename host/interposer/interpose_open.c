/* open, openat and their 64-bit and fortified variants, and dlopen: the device
   hooks see the platform path first; otherwise a mapped platform path is
   replaced by its place under the host root. Every other call is passed on
   unchanged. */
#define _GNU_SOURCE
#undef _FORTIFY_SOURCE
#include "device_hooks.h"
#include "path_map.h"
#include "real_calls.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>

/* O_CREAT and O_TMPFILE are the flags that make open read its mode. */
static int takes_mode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

/* Offers an absolute path (platform paths are all absolute) to the device
   hooks. Returns 1 when a hook handled it (*fd is its result). */
static int device_open(const char *path, int flags, int *fd)
{
    if (path == NULL || path[0] != '/' || uvo_in_hook())
        return 0;
    uvo_enter_hook();
    int handled = uvo_device_open(path, flags, fd);
    uvo_leave_hook();
    return handled;
}

/* The one path every variant goes through. `via` is the next definition of
   the variant called; a missing one fails with ENOSYS. */
static int open_common(uvo_openat_fn via_at, uvo_open_fn via, int dirfd, const char *path, int flags,
                       mode_t mode)
{
    int fd;
    if (device_open(path, flags, &fd))
        return fd;
    char buf[PATH_MAX];
    const char *target = uvo_host_map_path(path, buf, sizeof buf);
    if (target == NULL)
        return -1;
    if (via_at != NULL)
        return via_at(dirfd, target, flags, mode);
    if (via != NULL)
        return via(target, flags, mode);
    errno = ENOSYS;
    return -1;
}

#define UVO_READ_MODE(flags, mode)                                                                           \
    do {                                                                                                     \
        if (takes_mode(flags)) {                                                                             \
            va_list ap;                                                                                      \
            va_start(ap, flags);                                                                             \
            mode = (mode_t)va_arg(ap, int);                                                                  \
            va_end(ap);                                                                                      \
        }                                                                                                    \
    } while (0)

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    UVO_READ_MODE(flags, mode);
    return open_common(NULL, uvo_real_calls()->open, AT_FDCWD, path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    UVO_READ_MODE(flags, mode);
    return open_common(NULL, uvo_real_calls()->open64, AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    mode_t mode = 0;
    UVO_READ_MODE(flags, mode);
    return open_common(uvo_real_calls()->openat, NULL, dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    mode_t mode = 0;
    UVO_READ_MODE(flags, mode);
    return open_common(uvo_real_calls()->openat64, NULL, dirfd, path, flags, mode);
}

/* The fortified variants take no mode: they exist for calls whose flags need
   none. They are forwarded to the plain calls after mapping. */
int __open_2(const char *path, int flags)
{
    return open_common(NULL, uvo_real_calls()->open, AT_FDCWD, path, flags, 0);
}

int __open64_2(const char *path, int flags)
{
    return open_common(NULL, uvo_real_calls()->open64, AT_FDCWD, path, flags, 0);
}

int __openat_2(int dirfd, const char *path, int flags)
{
    return open_common(uvo_real_calls()->openat, NULL, dirfd, path, flags, 0);
}

int __openat64_2(int dirfd, const char *path, int flags)
{
    return open_common(uvo_real_calls()->openat64, NULL, dirfd, path, flags, 0);
}

void *dlopen(const char *path, int mode)
{
    char buf[PATH_MAX];
    const char *target = path == NULL ? NULL : uvo_host_map_path(path, buf, sizeof buf);
    if (path != NULL && target == NULL)
        return NULL;
    return uvo_real_calls()->dlopen(target, mode);
}
