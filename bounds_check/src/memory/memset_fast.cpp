// memset_s variants that fill up to 32 bytes inline instead of calling the
// platform's memset.
#include <uvofyrofw/bounded_memory.h>

#include "memory/memory_checks.h"
#include "memory/small_fill.h"

#include <cstring>

namespace {

[[gnu::always_inline]] inline void FillValid(void *dest, int c, size_t count)
{
    if (count == 0) {
        return;
    }
    if (count <= uvo::bounded::kSmallFillMax) {
        uvo::bounded::FillSmall(dest, c, count);
    } else {
        std::memset(dest, c, count);
    }
}

} // namespace

extern "C" errno_t memset_sOptAsm(void *dest, size_t destMax, int c, size_t count)
{
    if (BOUNDED_LIKELY(uvo::bounded::FillCallValid(dest, destMax, count, uvo::bounded::kMemMaxLen))) {
        FillValid(dest, c, count);
        return ENOERR;
    }
    return uvo::bounded::FillFailure(dest, destMax, c);
}

// Trusts the caller's capacity: no upper limit in the valid-call test.
extern "C" errno_t memset_sOptTc(void *dest, size_t destMax, int c, size_t count)
{
    if (BOUNDED_LIKELY(uvo::bounded::FillCallValid(dest, destMax, count, SIZE_MAX))) {
        FillValid(dest, c, count);
        return ENOERR;
    }
    return uvo::bounded::FillFailure(dest, destMax, c);
}
