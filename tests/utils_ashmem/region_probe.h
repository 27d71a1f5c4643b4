// What another process holding a 4096-byte region's descriptor finds: its
// size, its mask, and which mappings it may make. Used in forked children
// and in a program they execute, so no GoogleTest.
#ifndef UVO_TESTS_UTILS_ASHMEM_REGION_PROBE_H
#define UVO_TESTS_UTILS_ASHMEM_REGION_PROBE_H

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <uvofyrofw/ashmem.h>

// Bits of what differs from a region of 4096 bytes whose mask is mask and
// which starts with "data": 0 when nothing does.
inline int ProbeRegion(int fd, int mask)
{
    constexpr size_t kSize = 4096;
    int failures = 0;
    if (ZETO::AshmemGetSize(fd) != static_cast<int>(kSize)) {
        failures |= 1;
    }
    if (ZETO::Ashmem(dup(fd), kSize).GetProtection() != mask) {
        failures |= 2;
    }
    void *writable = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if ((writable != MAP_FAILED) != ((mask & PROT_WRITE) != 0)) {
        failures |= 4;
    }
    if (writable != MAP_FAILED) {
        munmap(writable, kSize);
    }
    void *readable = mmap(nullptr, kSize, PROT_READ, MAP_SHARED, fd, 0);
    if (readable == MAP_FAILED || memcmp(readable, "data", 4) != 0) {
        failures |= 8;
    }
    if (readable != MAP_FAILED) {
        munmap(readable, kSize);
    }
    return failures;
}

#endif
