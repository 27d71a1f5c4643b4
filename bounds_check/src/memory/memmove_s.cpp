/*
 * Runs the shared argument checks and then moves the bytes; overlapping ranges are allowed, so no
 * test for disjoint ranges is made.
 */
#include <uvofyrofw/bounded_memory.h>

#include "memory/memory_checks.h"

#include <cstring>

extern "C" errno_t memmove_s(void *dest, size_t destMax, const void *src, size_t count)
{
    const errno_t argumentError = uvo::bounded::CheckCopyArguments(dest, destMax, src, count);
    if (argumentError != ENOERR) {
        return argumentError;
    }
    if (dest != src && count != 0) {
        std::memmove(dest, src, count);
    }
    return ENOERR;
}
