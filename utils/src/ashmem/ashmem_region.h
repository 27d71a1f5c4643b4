// The region commands behind Ashmem that are not exported: on the driver or
// on the memory-file replacement, whichever the descriptor belongs to.
#ifndef UTILS_ASHMEM_ASHMEM_REGION_H
#define UTILS_ASHMEM_ASHMEM_REGION_H

#include <cstddef>

namespace ZETO {

// The protection mask, or a negative value.
int AshmemGetProt(int fd);
// Whether a mapping of length bytes from the start stays within fd's pages
// (the driver checks its own regions when they are mapped).
bool AshmemMapFits(int fd, size_t length);

} // namespace ZETO

#endif
