/* Device hooks of the host interposer. An emulator of the platform's devices
   implements the uvo_device_* functions; the interposer calls them before it
   redirects or forwards a call. The uvo_real_* functions reach the C library
   directly: they never enter the hooks and never redirect a path, so hooks may
   call them freely. */
#ifndef UVO_HOST_DEVICE_HOOKS_H
#define UVO_HOST_DEVICE_HOOKS_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Returns 1 when platform_path names an emulated device and the call was handled: *fd holds the
   new descriptor, or -1 with errno set. Returns 0 to let the call go on to the (redirected) file system. */
int uvo_device_open(const char *platform_path, int flags, int *fd);
/* Returns 1 when fd belongs to an emulated device: *result holds ioctl's return value (errno set on -1). */
int uvo_device_ioctl(int fd, unsigned long request, void *arg, int *result);
/* Returns 1 when fd belongs to an emulated device: *result is mmap's return (MAP_FAILED with errno). */
int uvo_device_mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset, void **result);
/* Called before fd is closed. */
void uvo_device_close(int fd);

/* The C library's own functions, bypassing hooks and path redirection. */
int uvo_real_open(const char *path, int flags, mode_t mode);
int uvo_real_ioctl(int fd, unsigned long request, void *arg);
void *uvo_real_mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset);
int uvo_real_close(int fd);

#ifdef __cplusplus
}
#endif

#endif
