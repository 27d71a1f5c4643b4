// The concatenation algorithm behind strcat_s, strncat_s and their wide
// forms.
#ifndef UVOFYROFW_BOUNDS_CHECK_STRING_STRING_CONCAT_H
#define UVOFYROFW_BOUNDS_CHECK_STRING_STRING_CONCAT_H

#include "string/string_checks.h"

#include <cstdint>
#include <cstring>

namespace uvo::bounded {

enum class SourceBound { Room, Count };

// Appends src to the string at dest. With SourceBound::Room the source is
// measured up to the room left after the destination's string; with
// SourceBound::Count up to count characters, of which all are appended.
template <typename Char, SourceBound kBound>
errno_t ConcatString(Char *dest, std::size_t destMax, const Char *src, std::size_t count)
{
    errno_t result = ArgumentsValid(dest, destMax, src) ? ENOERR : ArgumentFailure(dest, destMax, src);
    if (kBound == SourceBound::Count && result == ENOERR) {
        result = CheckCount(dest, count);
    }
    if (result != ENOERR) {
        return result;
    }
    const std::size_t destLen = Chars<Char>::Length(dest, destMax);
    const std::size_t srcLen =
        Chars<Char>::Length(src, kBound == SourceBound::Room ? destMax - destLen : count);
    const bool unterminated = destLen == destMax;

    const std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dest);
    const std::uintptr_t s = reinterpret_cast<std::uintptr_t>(src);
    const bool overlap =
        (d < s && d + (destLen + srcLen) * sizeof(Char) >= s) || (s < d && s + srcLen * sizeof(Char) >= d);
    if (overlap) {
        Reset(dest);
        return unterminated && d + destLen * sizeof(Char) <= s ? EINVAL_CLEARED : EOVERLAP_CLEARED;
    }
    if (dest == src || destLen + srcLen >= destMax) {
        Reset(dest);
        return unterminated ? EINVAL_CLEARED : ERANGE_CLEARED;
    }
    std::memcpy(dest + destLen, src, srcLen * sizeof(Char));
    dest[destLen + srcLen] = 0;
    return ENOERR;
}

} // namespace uvo::bounded

#endif
