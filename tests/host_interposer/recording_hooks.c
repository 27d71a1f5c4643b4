/* Device hooks for the interposer's hook tests: "/dev/uvo_core" is an
   emulated device whose descriptor comes from opening the same platform path
   again from inside the hook (which must reach the redirected file, not the
   hook). Its ioctl answers with the request number plus one, its mmap returns
   a fixed page, and its closes are counted. */
#include "recording_hooks.h"

#include "device_hooks.h"

#include <fcntl.h>
#include <string.h>

static int device_fd = -1;
static int device_closes;
static char device_page[4096];

int uvo_device_open(const char *platform_path, int flags, int *fd)
{
    if (strcmp(platform_path, "/dev/uvo_core") != 0)
        return 0;
    *fd = open(platform_path, flags);
    device_fd = *fd;
    return 1;
}

int uvo_device_ioctl(int fd, unsigned long request, void *arg, int *result)
{
    if (fd < 0 || fd != device_fd)
        return 0;
    *(unsigned long *)arg = request + 1;
    *result = 0;
    return 1;
}

int uvo_device_mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset, void **result)
{
    (void)addr;
    (void)prot;
    (void)flags;
    if (fd < 0 || fd != device_fd || length > sizeof device_page || offset != 0)
        return 0;
    *result = device_page;
    return 1;
}

void uvo_device_close(int fd)
{
    if (fd >= 0 && fd == device_fd) {
        ++device_closes;
        device_fd = -1;
    }
}

void *recording_hooks_page(void)
{
    return device_page;
}

int recording_hooks_device_closes(void)
{
    return device_closes;
}
