// Character traits and the argument checks shared by the bounded string
// functions, for byte and wide strings alike.
#ifndef UVOFYROFW_BOUNDS_CHECK_STRING_STRING_CHECKS_H
#define UVOFYROFW_BOUNDS_CHECK_STRING_STRING_CHECKS_H

#include "memory/memory_checks.h"

#include <cstddef>
#include <cstring>
#include <cwchar>

namespace uvo::bounded {

template <typename Char> struct Chars;

template <> struct Chars<char> {
    static constexpr std::size_t kMaxLen = kMemMaxLen;
    static std::size_t Length(const char *s, std::size_t max) { return strnlen(s, max); }
};

template <> struct Chars<wchar_t> {
    static constexpr std::size_t kMaxLen = kWcharMaxLen;
    static std::size_t Length(const wchar_t *s, std::size_t max) { return wcsnlen(s, max); }
};

// A reset leaves the destination an empty string and changes nothing else.
template <typename Char> inline void Reset(Char *dest)
{
    dest[0] = 0;
}

// count characters at dest and at src share no byte.
template <typename Char> inline bool CharsDisjoint(const Char *dest, const Char *src, std::size_t count)
{
    return RangesDisjoint(dest, src, count * sizeof(Char));
}

// Checks common to copies and concatenations, in order: capacity,
// destination, source. Returns ENOERR when they pass.
template <typename Char>
[[gnu::cold, gnu::noinline]] errno_t ArgumentFailure(Char *dest, std::size_t destMax, const Char *src)
{
    if (destMax - 1 >= Chars<Char>::kMaxLen) {
        return ERANGE;
    }
    if (dest == nullptr) {
        return EINVAL;
    }
    if (src == nullptr) {
        Reset(dest);
        return EINVAL_CLEARED;
    }
    return ENOERR;
}

template <typename Char> inline bool ArgumentsValid(const Char *dest, std::size_t destMax, const Char *src)
{
    return BOUNDED_LIKELY((destMax - 1 < Chars<Char>::kMaxLen) & (dest != nullptr) & (src != nullptr));
}

// The checks of the n functions on their count, after the common ones.
template <typename Char> inline errno_t CheckCount(Char *dest, std::size_t count)
{
    if (count > Chars<Char>::kMaxLen) {
        Reset(dest);
        return ERANGE_CLEARED;
    }
    return ENOERR;
}

} // namespace uvo::bounded

#endif
