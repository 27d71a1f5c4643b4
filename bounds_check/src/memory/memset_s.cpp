/*
 * Fills count bytes when the combined test passes, a count of 0 included; otherwise FillFailure
 * picks the error code.
 */
#include <uvofyrofw/bounded_memory.h>

#include "memory/memory_checks.h"

#include <cstring>

extern "C" errno_t memset_s(void *dest, size_t destMax, int c, size_t count)
{
    if (BOUNDED_LIKELY(uvo::bounded::FillCallValid(dest, destMax, count, uvo::bounded::kMemMaxLen))) {
        std::memset(dest, c, count);
        return ENOERR;
    }
    return uvo::bounded::FillFailure(dest, destMax, c);
}
