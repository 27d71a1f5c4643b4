// The region commands behind Ashmem that are not exported: on the driver or
// on the memory-file replacement, whichever the descriptor belongs to.
#ifndef UTILS_ASHMEM_ASHMEM_REGION_H
#define UTILS_ASHMEM_ASHMEM_REGION_H

namespace ZETO {

// The protection mask, or a negative value.
int AshmemGetProt(int fd);

} // namespace ZETO

#endif
