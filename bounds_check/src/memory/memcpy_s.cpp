/*
 * Copies count bytes once a single combined test passes; every other call, including a harmless
 * count of 0, is sorted out by CopyFailure.
 */
#include <uvofyrofw/bounded_memory.h>

#include "memory/memory_checks.h"

#include <cstring>

using uvo::bounded::CopyFailure;
using uvo::bounded::kMemMaxLen;

extern "C" errno_t memcpy_s(void *dest, size_t destMax, const void *src, size_t count)
{
    if (BOUNDED_LIKELY(uvo::bounded::CopyCallValid(dest, destMax, src, count, kMemMaxLen))) {
        std::memcpy(dest, src, count);
        return ENOERR;
    }
    return CopyFailure(dest, destMax, src, count);
}
