// Checks shared by the bounded memory functions.
#ifndef UVOFYROFW_BOUNDS_CHECK_MEMORY_MEMORY_CHECKS_H
#define UVOFYROFW_BOUNDS_CHECK_MEMORY_MEMORY_CHECKS_H

#include <uvofyrofw/bounded_types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#define BOUNDED_LIKELY(x) __builtin_expect(!!(x), 1)

namespace uvo::bounded {

constexpr std::size_t kMemMaxLen = BOUNDED_MEM_MAX_LEN;
constexpr std::size_t kWcharMaxLen = BOUNDED_WCHAR_MAX_LEN;

// True when the byte capacity lies in 1..kMemMaxLen.
inline bool CapacityInRange(std::size_t destMax)
{
    return destMax - 1 < kMemMaxLen;
}

// True when count bytes at dest and count bytes at src share no byte. Equal
// addresses are never disjoint. Like the combined tests below, evaluated
// without short-circuits so that it compiles to flag arithmetic and no
// branch.
inline bool RangesDisjoint(const void *dest, const void *src, std::size_t count)
{
    const std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dest);
    const std::uintptr_t s = reinterpret_cast<std::uintptr_t>(src);
    return ((s < d) & (s + count <= d)) | ((d < s) & (d + count <= s));
}

// The combined test of an ordinary copy call: 1 <= count <= destMax <=
// limit, both pointers set, ranges disjoint.
inline bool CopyCallValid(const void *dest, std::size_t destMax, const void *src, std::size_t count,
                          std::size_t limit)
{
    return (count - 1 < destMax) & (destMax <= limit) & (dest != nullptr) & (src != nullptr) &
           RangesDisjoint(dest, src, count);
}

// The combined test of an ordinary fill call: count <= destMax <= limit,
// destination set.
inline bool FillCallValid(const void *dest, std::size_t destMax, std::size_t count, std::size_t limit)
{
    return (count <= destMax) & (destMax <= limit) & (dest != nullptr);
}

// The argument checks that memcpy_s and memmove_s make in this order:
// capacity, destination, source, count. Returns ENOERR when they pass;
// otherwise the error, with the capacity zeroed for the _CLEARED codes.
inline errno_t CheckCopyArguments(void *dest, std::size_t destMax, const void *src, std::size_t count)
{
    if (!CapacityInRange(destMax)) {
        return ERANGE;
    }
    if (dest == nullptr) {
        return EINVAL;
    }
    if (src == nullptr) {
        std::memset(dest, 0, destMax);
        return EINVAL_CLEARED;
    }
    if (count > destMax) {
        std::memset(dest, 0, destMax);
        return ERANGE_CLEARED;
    }
    return ENOERR;
}

// Classifies a memcpy_s call that failed the valid-call test, resetting the
// destination where the result says so.
[[gnu::cold, gnu::noinline]] errno_t CopyFailure(void *dest, std::size_t destMax, const void *src,
                                                 std::size_t count);

// Classifies a memset_s call that failed the valid-call test; a count above
// the capacity fills the whole capacity with c.
[[gnu::cold, gnu::noinline]] errno_t FillFailure(void *dest, std::size_t destMax, int c);

} // namespace uvo::bounded

#endif
