// The copy algorithms behind strcpy_s, strncpy_s, their wide forms and the
// two checkers.
#ifndef UVOFYROFW_BOUNDS_CHECK_STRING_STRING_COPY_H
#define UVOFYROFW_BOUNDS_CHECK_STRING_STRING_COPY_H

#include "memory/small_copy.h"
#include "string/string_checks.h"

#include <cstring>

namespace uvo::bounded {

// Strings of up to this many bytes, terminator included, are copied inline.
constexpr std::size_t kInlineStringMax = 32;

template <typename Char> inline void CopyChars(Char *dest, const Char *src, std::size_t count)
{
    if constexpr (sizeof(Char) == 1) {
        if (count <= kInlineStringMax) {
            CopySmall(dest, src, count);
            return;
        }
    }
    std::memcpy(dest, src, count * sizeof(Char));
}

// Classifies a whole-string copy whose source length len (measured up to the
// capacity) did not allow the ordinary copy.
template <typename Char>
[[gnu::cold, gnu::noinline]] errno_t CopyStringFailure(Char *dest, std::size_t destMax, const Char *src,
                                                       std::size_t len)
{
    if (len >= destMax) {
        Reset(dest);
        return ERANGE_CLEARED;
    }
    if (dest == src) {
        return ENOERR;
    }
    Reset(dest);
    return EOVERLAP_CLEARED;
}

template <typename Char> errno_t CopyString(Char *dest, std::size_t destMax, const Char *src)
{
    if (!ArgumentsValid(dest, destMax, src)) {
        return ArgumentFailure(dest, destMax, src);
    }
    const std::size_t len = Chars<Char>::Length(src, destMax);
    if (BOUNDED_LIKELY((len < destMax) & CharsDisjoint(dest, src, len + 1))) {
        CopyChars(dest, src, len + 1);
        return ENOERR;
    }
    return CopyStringFailure(dest, destMax, src, len);
}

template <typename Char> errno_t CheckCopyString(Char *dest, std::size_t destMax, const Char *src)
{
    if (!ArgumentsValid(dest, destMax, src)) {
        return ArgumentFailure(dest, destMax, src);
    }
    if (Chars<Char>::Length(src, destMax) >= destMax) {
        Reset(dest);
        return ERANGE_CLEARED;
    }
    return ENOERR;
}

// The checks of a copy of at most count characters, without the overlap
// test. On ENOERR, *len is the number of characters to copy; a count of 0
// has reset the destination and gives 0.
template <typename Char>
errno_t CheckCopyCount(Char *dest, std::size_t destMax, const Char *src, std::size_t count, std::size_t *len)
{
    errno_t result = ArgumentsValid(dest, destMax, src) ? ENOERR : ArgumentFailure(dest, destMax, src);
    if (result == ENOERR) {
        result = CheckCount(dest, count);
    }
    if (result != ENOERR) {
        return result;
    }
    if (count == 0) {
        Reset(dest);
        *len = 0;
        return ENOERR;
    }
    // Below the capacity, count bounds the copy and it always fits.
    *len = Chars<Char>::Length(src, count < destMax ? count : destMax);
    if (*len >= destMax) {
        Reset(dest);
        return ERANGE_CLEARED;
    }
    return ENOERR;
}

enum class SelfCopy { WritesTerminator, WritesNothing };

template <typename Char, SelfCopy kSelf>
errno_t CopyStringCount(Char *dest, std::size_t destMax, const Char *src, std::size_t count)
{
    std::size_t len = 0;
    const errno_t result = CheckCopyCount(dest, destMax, src, count, &len);
    if (result != ENOERR || count == 0) {
        return result;
    }
    if (dest == src) {
        if constexpr (kSelf == SelfCopy::WritesTerminator) {
            dest[len] = 0;
        }
        return ENOERR;
    }
    if (!CharsDisjoint(dest, src, len + 1)) {
        Reset(dest);
        return EOVERLAP_CLEARED;
    }
    CopyChars(dest, src, len);
    dest[len] = 0;
    return ENOERR;
}

} // namespace uvo::bounded

#endif
