// Inline copies of 1 to 64 bytes that never call the platform's memcpy.
// Files that include this header are compiled without loop-to-library-call
// rewriting, so the byte loop stays a loop.
#ifndef UVOFYROFW_BOUNDS_CHECK_MEMORY_SMALL_COPY_H
#define UVOFYROFW_BOUNDS_CHECK_MEMORY_SMALL_COPY_H

#include <cstddef>
#include <cstdint>
#include <utility>

namespace uvo::bounded {

constexpr std::size_t kSmallCopyMax = 64;

// Loads W bytes and stores them; fixed-size __builtin_memcpy becomes one
// load and one store of that width, without alignment or aliasing issues.
template <std::size_t W> inline void MoveWord(unsigned char *d, const unsigned char *s)
{
    struct Word {
        unsigned char bytes[W];
    } word;
    __builtin_memcpy(&word, s, W);
    __builtin_memcpy(d, &word, W);
}

template <std::size_t W, std::size_t... I>
inline void MoveWords(unsigned char *d, const unsigned char *s, std::index_sequence<I...>)
{
    (MoveWord<W>(d + I * W, s + I * W), ...);
}

// Copies exactly N bytes with the widest words that fit (16, 8, 4, 2, 1); a
// remainder is copied as one more word ending at byte N, overlapping bytes
// already stored. The ranges must be disjoint.
template <std::size_t N> inline void CopyExact(unsigned char *d, const unsigned char *s)
{
    constexpr std::size_t W = N >= 16 ? 16 : N >= 8 ? 8 : N >= 4 ? 4 : N >= 2 ? 2 : 1;
    MoveWords<W>(d, s, std::make_index_sequence<N / W>{});
    if constexpr (N % W != 0) {
        MoveWord<W>(d + N - W, s + N - W);
    }
}

#define BOUNDED_COPY_CASE(n)                                                                                 \
    case n:                                                                                                  \
        CopyExact<n>(d, s);                                                                                  \
        return;
#define BOUNDED_COPY_CASES8(base)                                                                            \
    BOUNDED_COPY_CASE(base + 1)                                                                              \
    BOUNDED_COPY_CASE(base + 2)                                                                              \
    BOUNDED_COPY_CASE(base + 3)                                                                              \
    BOUNDED_COPY_CASE(base + 4)                                                                              \
    BOUNDED_COPY_CASE(base + 5)                                                                              \
    BOUNDED_COPY_CASE(base + 6)                                                                              \
    BOUNDED_COPY_CASE(base + 7)                                                                              \
    BOUNDED_COPY_CASE(base + 8)

// Copies count bytes, 1 <= count <= kSmallCopyMax, between disjoint ranges,
// with the word sequence specialised for that exact count. Used for
// addresses that are multiples of 8. Always inlined: a call of its own would
// cost as much as the copy.
[[gnu::always_inline]] inline void CopyAligned(unsigned char *d, const unsigned char *s, std::size_t count)
{
    switch (count) {
        BOUNDED_COPY_CASES8(0)
        BOUNDED_COPY_CASES8(8)
        BOUNDED_COPY_CASES8(16)
        BOUNDED_COPY_CASES8(24)
        BOUNDED_COPY_CASES8(32)
        BOUNDED_COPY_CASES8(40)
        BOUNDED_COPY_CASES8(48)
        BOUNDED_COPY_CASES8(56)
    default:
        return;
    }
}

// Copies count bytes, 1 <= count <= kSmallCopyMax, between disjoint ranges:
// specialised for the exact count when both addresses are multiples of 8,
// otherwise byte by byte from the first byte upward.
[[gnu::always_inline]] inline void CopySmall(void *dest, const void *src, std::size_t count)
{
    unsigned char *d = static_cast<unsigned char *>(dest);
    const unsigned char *s = static_cast<const unsigned char *>(src);
    if (((reinterpret_cast<std::uintptr_t>(d) | reinterpret_cast<std::uintptr_t>(s)) & 7) == 0) {
        CopyAligned(d, s, count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        d[i] = s[i];
    }
}

#undef BOUNDED_COPY_CASES8
#undef BOUNDED_COPY_CASE

} // namespace uvo::bounded

#endif
