/*
 * Redirects a fixed set of platform paths to the same places under a root directory named by an
 * environment variable, read afresh on each call.
 */
#include "path_map.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

/* Every fixed path of the platform that the library or the framework opens,
   loads or connects to. */
static const char *const platform_paths[] = {
    "/dev/unix/socket/kologInput",
    "/vendor/lib64/libvornfyro.so",
    "/dev/uvo_core",
    "/dev/dma_heap/system_heap",
    "/dev/ashmem",
};

int uvo_host_is_platform_path(const char *path)
{
    if (path == NULL)
        return 0;
    for (size_t i = 0; i < sizeof platform_paths / sizeof platform_paths[0]; ++i) {
        if (strcmp(path, platform_paths[i]) == 0)
            return 1;
    }
    return 0;
}

/* Returns path itself when nothing is mapped, so callers can compare pointers to detect a
   redirection; otherwise the result lives in buf. */
const char *uvo_host_map_path(const char *path, char *buf, size_t size)
{
    const char *root = getenv(UVO_HOST_ROOT_ENV);
    if (root == NULL || root[0] == '\0' || !uvo_host_is_platform_path(path))
        return path;
    size_t root_len = strlen(root);
    size_t path_len = strlen(path);
    /* The extra byte is the terminator: root "/r" with "/dev/ashmem" needs 2 + 11 + 1 = 14. */
    if (root_len + path_len + 1 > size) {
        errno = ENAMETOOLONG;
        return NULL;
    }
    memcpy(buf, root, root_len);
    memcpy(buf + root_len, path, path_len + 1);
    return buf;
}
