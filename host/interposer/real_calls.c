/*
 * Looks up the C library calls that the interposer's own versions hide, keeps them in one table
 * for the process, and counts for each thread how deep it is in hooks. The uvo_real_ wrappers go
 * through uvo_real_calls(), so whichever caller comes first fills the table. _GNU_SOURCE must
 * precede the includes, since RTLD_NEXT is declared only with it.
 */
#define _GNU_SOURCE
#include "real_calls.h"

#include "device_hooks.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sys/mman.h>

static struct uvo_real_calls real;
static pthread_once_t real_once = PTHREAD_ONCE_INIT;

/* Initial-exec: the interposer is preloaded or linked at start-up, so its
   thread-local block is static and reading it never allocates. */
static __thread int hook_depth __attribute__((tls_model("initial-exec")));

/* RTLD_NEXT starts the search after this object, so the interposer does not find its own
   definition; a missing symbol leaves the field NULL. */
#define UVO_RESOLVE(field, name) (real.field = (__typeof__(real.field))dlsym(RTLD_NEXT, name))

static void resolve_real_calls(void)
{
    UVO_RESOLVE(open, "open");
    UVO_RESOLVE(open64, "open64");
    UVO_RESOLVE(openat, "openat");
    UVO_RESOLVE(openat64, "openat64");
    UVO_RESOLVE(open_2, "__open_2");
    UVO_RESOLVE(open64_2, "__open64_2");
    UVO_RESOLVE(openat_2, "__openat_2");
    UVO_RESOLVE(openat64_2, "__openat64_2");
    UVO_RESOLVE(connect, "connect");
    UVO_RESOLVE(dlopen, "dlopen");
    UVO_RESOLVE(ioctl, "ioctl");
    UVO_RESOLVE(mmap, "mmap");
    UVO_RESOLVE(mmap64, "mmap64");
    UVO_RESOLVE(close, "close");
}

const struct uvo_real_calls *uvo_real_calls(void)
{
    pthread_once(&real_once, resolve_real_calls);
    return &real;
}

int uvo_in_hook(void)
{
    return hook_depth > 0;
}

/* A count rather than a flag, so hooks can nest; it needs a matching uvo_leave_hook on the same
   thread. */
void uvo_enter_hook(void)
{
    ++hook_depth;
}

void uvo_leave_hook(void)
{
    --hook_depth;
}

int uvo_real_open(const char *path, int flags, mode_t mode)
{
    return uvo_real_calls()->open(path, flags, mode);
}

int uvo_real_ioctl(int fd, unsigned long request, void *arg)
{
    return uvo_real_calls()->ioctl(fd, request, arg);
}

void *uvo_real_mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    return uvo_real_calls()->mmap(addr, length, prot, flags, fd, offset);
}

int uvo_real_close(int fd)
{
    return uvo_real_calls()->close(fd);
}
