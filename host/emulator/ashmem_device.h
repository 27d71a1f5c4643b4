// The stand-in for the ashmem driver: each open of "/dev/ashmem" makes a
// region backed by a memory file, with the driver's name, size and
// protection mask. The size, the mask and whether the region was mapped are
// kept in the memory file itself, so every process that holds the region
// (through dup, fork, a passed descriptor or exec) sees and enforces the
// same state, as the driver does. Names and sizes are set only before the
// first mapping; the mask only narrows, and mappings that it does not allow
// fail with EPERM. fstat shows a region as the driver's character device.
// Not emulated: a refusal of mprotect widening a region's mapping, regions
// larger than 1 TiB, and naming a region whose descriptor was already passed
// on: the name moves the region to a new memory file, which only the
// renaming descriptor holds.
#ifndef UVO_HOST_EMULATOR_ASHMEM_DEVICE_H
#define UVO_HOST_EMULATOR_ASHMEM_DEVICE_H

#include <cstddef>
#include <sys/types.h>

namespace uvo_host {

// Each returns true when fd (or the path) is the stand-in's and the call was
// handled, with the results of the hooks of device_hooks.h. fstat's hook is
// uvo_device_fstat.
bool AshmemOpen(const char *platformPath, int flags, int *fd);
bool AshmemIoctl(int fd, unsigned long request, void *arg, int *result);
bool AshmemMmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset, void **result);

} // namespace uvo_host

#endif
