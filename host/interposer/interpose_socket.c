/* connect: a Unix socket address naming a mapped platform path is replaced by
   its place under the host root. Abstract and unrelated addresses, and every
   other family, are passed on unchanged. */
#define _GNU_SOURCE
#include "path_map.h"
#include "real_calls.h"

#include <errno.h>
#include <stddef.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>

int connect(int fd, const struct sockaddr *addr, socklen_t len)
{
    const uvo_connect_fn next = uvo_real_calls()->connect;
    const size_t path_offset = offsetof(struct sockaddr_un, sun_path);
    if (addr == NULL || addr->sa_family != AF_UNIX || len <= path_offset || len > sizeof(struct sockaddr_un))
        return next(fd, addr, len);

    /* The caller's path may fill sun_path without a terminator. */
    const struct sockaddr_un *un = (const struct sockaddr_un *)addr;
    char platform_path[sizeof un->sun_path + 1];
    size_t path_len = strnlen(un->sun_path, len - path_offset);
    memcpy(platform_path, un->sun_path, path_len);
    platform_path[path_len] = '\0';

    struct sockaddr_un mapped = {.sun_family = AF_UNIX};
    const char *target = uvo_host_map_path(platform_path, mapped.sun_path, sizeof mapped.sun_path);
    if (target == NULL)
        return -1;
    if (target == platform_path)
        return next(fd, addr, len);
    return next(fd, (const struct sockaddr *)&mapped, (socklen_t)sizeof mapped);
}
