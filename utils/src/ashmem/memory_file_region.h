// Shared memory regions as memory files, where the ashmem driver is absent.
// A region is a sealable memory file of fixed size (growing and shrinking
// are sealed at creation, as the driver fixes a region's size); its
// protection mask is the file's permission bits (r, w, x for PROT_READ,
// PROT_WRITE, PROT_EXEC), so every holder of a descriptor sees it, and
// taking PROT_WRITE away also seals the file against future writes: new
// writable mappings and write() fail, existing mappings stay.
#ifndef UTILS_ASHMEM_MEMORY_FILE_REGION_H
#define UTILS_ASHMEM_MEMORY_FILE_REGION_H

#include <cstddef>

namespace ZETO {

// True when fd is a region made here (a sealable memory file), not one of
// the driver nor any other file.
bool IsMemoryFileRegion(int fd);
// A new region's descriptor, or a negative value (messages as the driver's).
int CreateMemoryFileRegion(const char *name, size_t size);
// 0, or -1 with errno (EINVAL when prot would widen the mask).
int SetMemoryFileProtection(int fd, int prot);
// The mask, or -1.
int GetMemoryFileProtection(int fd);
// The size, or -1.
int GetMemoryFileSize(int fd);

} // namespace ZETO

#endif
