/* Mapping of the platform's fixed absolute paths into the host root. */
#ifndef UVO_HOST_PATH_MAP_H
#define UVO_HOST_PATH_MAP_H

#include <stddef.h>

/* Environment variable naming the host root directory. */
#define UVO_HOST_ROOT_ENV "UVO_HOST_ROOT"

/* Returns path itself when it is not a mapped platform path or no host root is
   set; otherwise writes $UVO_HOST_ROOT + path into buf and returns buf. Returns
   NULL with errno ENAMETOOLONG when the mapped path does not fit in size bytes.
   The root is read at every call. */
const char *uvo_host_map_path(const char *path, char *buf, size_t size);

/* Returns 1 when path is one of the platform paths that are mapped. */
int uvo_host_is_platform_path(const char *path);

#endif
