// memcpy_s variants that copy up to 64 bytes inline instead of calling the
// platform's memcpy.
#include <uvofyrofw/bounded_memory.h>

#include "memory/memory_checks.h"
#include "memory/small_copy.h"

#include <cstring>

namespace {

[[gnu::always_inline]] inline void CopyValid(void *dest, const void *src, size_t count)
{
    if (count <= uvo::bounded::kSmallCopyMax) {
        uvo::bounded::CopySmall(dest, src, count);
    } else {
        std::memcpy(dest, src, count);
    }
}

} // namespace

extern "C" errno_t memcpy_sOptAsm(void *dest, size_t destMax, const void *src, size_t count)
{
    if (BOUNDED_LIKELY(uvo::bounded::CopyCallValid(dest, destMax, src, count, uvo::bounded::kMemMaxLen))) {
        CopyValid(dest, src, count);
        return ENOERR;
    }
    return uvo::bounded::CopyFailure(dest, destMax, src, count);
}

// Trusts the caller's capacity: no upper limit in the valid-call test.
extern "C" errno_t memcpy_sOptTc(void *dest, size_t destMax, const void *src, size_t count)
{
    if (BOUNDED_LIKELY(uvo::bounded::CopyCallValid(dest, destMax, src, count, SIZE_MAX))) {
        CopyValid(dest, src, count);
        return ENOERR;
    }
    return uvo::bounded::CopyFailure(dest, destMax, src, count);
}
