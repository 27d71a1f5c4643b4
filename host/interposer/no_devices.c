/* Hooks for a host platform without emulated devices: every call goes on to
   the (redirected) file system and the C library. */
#include "device_hooks.h"

int uvo_device_open(const char *platform_path, int flags, int *fd)
{
    (void)platform_path;
    (void)flags;
    (void)fd;
    return 0;
}

int uvo_device_ioctl(int fd, unsigned long request, void *arg, int *result)
{
    (void)fd;
    (void)request;
    (void)arg;
    (void)result;
    return 0;
}

int uvo_device_mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset, void **result)
{
    (void)addr;
    (void)length;
    (void)prot;
    (void)flags;
    (void)fd;
    (void)offset;
    (void)result;
    return 0;
}

void uvo_device_close(int fd)
{
    (void)fd;
}
