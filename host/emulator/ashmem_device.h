// The stand-in for the ashmem driver: each open of "/dev/ashmem" makes a
// region backed by a memory file, known by its file (so dup'd and inherited
// descriptors are the same region), with the driver's name, size and
// protection mask. Names and sizes are set only before the first mapping;
// the mask only narrows, and mappings that it does not allow fail with
// EPERM. fstat shows a region as the driver's character device.
// The stand-in does not refuse mprotect widening a region's mapping, and a
// name set after a descriptor was dup'd applies to that descriptor only.
#ifndef UVO_HOST_EMULATOR_ASHMEM_DEVICE_H
#define UVO_HOST_EMULATOR_ASHMEM_DEVICE_H

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

namespace uvo_host {

// Each returns true when fd (or the path) is the stand-in's and the call was
// handled, with the results of the hooks of device_hooks.h. fstat's hook is
// uvo_device_fstat.
bool AshmemOpen(const char *platformPath, int flags, int *fd);
bool AshmemIoctl(int fd, unsigned long request, void *arg, int *result);
bool AshmemMmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset, void **result);
void AshmemClose(int fd);

} // namespace uvo_host

#endif
