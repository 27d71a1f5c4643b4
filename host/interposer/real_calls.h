/* The next definitions (normally the C library's) of every interposed call,
   resolved once on first use with dlsym(RTLD_NEXT). */
#ifndef UVO_HOST_REAL_CALLS_H
#define UVO_HOST_REAL_CALLS_H

#include <stddef.h>
#include <sys/socket.h>
#include <sys/types.h>

typedef int (*uvo_open_fn)(const char *, int, ...);
typedef int (*uvo_openat_fn)(int, const char *, int, ...);
typedef int (*uvo_open_2_fn)(const char *, int);
typedef int (*uvo_openat_2_fn)(int, const char *, int);
typedef int (*uvo_connect_fn)(int, const struct sockaddr *, socklen_t);
typedef void *(*uvo_dlopen_fn)(const char *, int);
typedef int (*uvo_ioctl_fn)(int, unsigned long, ...);
typedef void *(*uvo_mmap_fn)(void *, size_t, int, int, int, off_t);
typedef int (*uvo_close_fn)(int);

struct uvo_real_calls {
    uvo_open_fn open;
    uvo_open_fn open64;
    uvo_openat_fn openat;
    uvo_openat_fn openat64;
    uvo_open_2_fn open_2;
    uvo_open_2_fn open64_2;
    uvo_openat_2_fn openat_2;
    uvo_openat_2_fn openat64_2;
    uvo_connect_fn connect;
    uvo_dlopen_fn dlopen;
    uvo_ioctl_fn ioctl;
    uvo_mmap_fn mmap;
    uvo_mmap_fn mmap64;
    uvo_close_fn close;
};

/* The resolved table; never NULL. A call the C library lacks (for example a
   fortified variant) is left NULL and fails with ENOSYS where it is used. */
const struct uvo_real_calls *uvo_real_calls(void);

/* Hook guard: while a thread runs inside a device hook, the interposed calls
   it makes skip the hooks, so a hook can never recurse into itself. */
int uvo_in_hook(void);
void uvo_enter_hook(void);
void uvo_leave_hook(void);

#endif
