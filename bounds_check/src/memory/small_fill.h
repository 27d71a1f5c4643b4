// Inline fills of 1 to 32 bytes that never call the platform's memset.
// Files that include this header are compiled without loop-to-library-call
// rewriting, so the byte loop stays a loop.
#ifndef UVOFYROFW_BOUNDS_CHECK_MEMORY_SMALL_FILL_H
#define UVOFYROFW_BOUNDS_CHECK_MEMORY_SMALL_FILL_H

#include "memory/small_copy.h"

#include <cstddef>
#include <cstdint>

namespace uvo::bounded {

constexpr std::size_t kSmallFillMax = 32;

// Fills count bytes, 1 <= count <= kSmallFillMax, with the low byte of c: at
// a destination aligned to 8, a c of 0 or 0xFF is stored with the exact-count
// word sequence of the small copy, read from a constant pattern; everything
// else is stored byte by byte.
[[gnu::always_inline]] inline void FillSmall(void *dest, int c, std::size_t count)
{
    alignas(16) static constexpr unsigned char kZeros[kSmallFillMax] = {};
    alignas(16) static constexpr unsigned char kOnes[kSmallFillMax] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    unsigned char *d = static_cast<unsigned char *>(dest);
    if ((reinterpret_cast<std::uintptr_t>(d) & 7) == 0 && (c == 0 || c == 0xFF)) {
        CopyAligned(d, c == 0 ? kZeros : kOnes, count);
        return;
    }
    const unsigned char byte = static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < count; ++i) {
        d[i] = byte;
    }
}

} // namespace uvo::bounded

#endif
