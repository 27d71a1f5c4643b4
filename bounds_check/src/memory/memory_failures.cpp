// Error classification of the memory functions: runs only after a call has
// failed its valid-call test, so the ordinary call never pays for it.
#include "memory/memory_checks.h"

#include <cstring>

namespace uvo::bounded {

errno_t CopyFailure(void *dest, std::size_t destMax, const void *src, std::size_t count)
{
    const errno_t argumentError = CheckCopyArguments(dest, destMax, src, count);
    if (argumentError != ENOERR) {
        return argumentError;
    }
    if (count != 0 && dest != src && !RangesDisjoint(dest, src, count)) {
        std::memset(dest, 0, destMax);
        return EOVERLAP_CLEARED;
    }
    // A count of 0, or a copy onto itself: nothing to do.
    return ENOERR;
}

errno_t FillFailure(void *dest, std::size_t destMax, int c)
{
    if (!CapacityInRange(destMax)) {
        return ERANGE;
    }
    if (dest == nullptr) {
        return EINVAL;
    }
    // The valid-call test failed with a usable destination: count > destMax.
    std::memset(dest, c, destMax);
    return ERANGE_CLEARED;
}

} // namespace uvo::bounded
