/* ioctl, mmap and close: descriptors of emulated devices are served by the
   device hooks; all others go on to the C library. A close may also fail on
   purpose (<uvo_host/close_faults.h>). */
#define _GNU_SOURCE
#include "close_faults_hook.h"
#include "device_hooks.h"
#include "real_calls.h"

#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

/* Hooks run between uvo_enter_hook and uvo_leave_hook, so calls they make themselves go straight
   to the next definitions. ioctl and mmap return the hook's result when it handled the descriptor,
   while close always goes on to the real close. */
int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (!uvo_in_hook()) {
        int result;
        uvo_enter_hook();
        int handled = uvo_device_ioctl(fd, request, arg, &result);
        uvo_leave_hook();
        if (handled)
            return result;
    }
    return uvo_real_calls()->ioctl(fd, request, arg);
}

static void *mmap_common(uvo_mmap_fn next, void *addr, size_t length, int prot, int flags, int fd,
                         off_t offset)
{
    /* Anonymous mappings normally pass fd -1, so there is no device to ask. */
    if (fd >= 0 && !uvo_in_hook()) {
        void *result;
        uvo_enter_hook();
        int handled = uvo_device_mmap(addr, length, prot, flags, fd, offset, &result);
        uvo_leave_hook();
        if (handled)
            return result;
    }
    return next(addr, length, prot, flags, fd, offset);
}

void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    return mmap_common(uvo_real_calls()->mmap, addr, length, prot, flags, fd, offset);
}

void *mmap64(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    return mmap_common(uvo_real_calls()->mmap64, addr, length, prot, flags, fd, offset);
}

int close(int fd)
{
    int fault = 0;
    int err = 0;
    if (!uvo_in_hook()) {
        uvo_enter_hook();
        uvo_device_close(fd);
        /* Must come before the real close: the check reads the /proc/self/fd link, which is gone
           once the descriptor is released. */
        fault = uvo_take_close_fault(fd, &err);
        uvo_leave_hook();
    }
    const int ret = uvo_real_calls()->close(fd);
    /* A real failure keeps its own errno. Armed with count 1 and EIO, the first matching close
       releases the descriptor yet returns -1. */
    if (ret == 0 && fault) {
        errno = err;
        return -1;
    }
    return ret;
}
