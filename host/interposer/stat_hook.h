/* The device hook of fstat: an emulator whose descriptors stand for
   character devices rewrites what fstat found for them. Without one, fstat
   reports the files as they are. */
#ifndef UVO_HOST_STAT_HOOK_H
#define UVO_HOST_STAT_HOOK_H

#include <sys/stat.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called after a successful fstat of fd, outside any other hook. */
void uvo_device_fstat(int fd, struct stat *st);

#ifdef __cplusplus
}
#endif

#endif
