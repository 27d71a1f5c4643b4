// Wide forms of the copy and move: the capacity is checked in wide
// characters before it is converted to bytes, so the byte count never wraps.
#include <uvofyrofw/bounded_memory.h>

#include "memory/memory_checks.h"

#include <cstring>

namespace {

using ByteCall = errno_t (*)(void *, size_t, const void *, size_t);

errno_t WideCall(ByteCall byteCall, wchar_t *dest, size_t destMax, const wchar_t *src, size_t count)
{
    if (destMax == 0 || destMax > uvo::bounded::kWcharMaxLen) {
        return ERANGE;
    }
    if (count > destMax) {
        if (dest == nullptr) {
            return ERANGE;
        }
        std::memset(dest, 0, destMax * sizeof(wchar_t));
        return ERANGE_CLEARED;
    }
    return byteCall(dest, destMax * sizeof(wchar_t), src, count * sizeof(wchar_t));
}

} // namespace

extern "C" errno_t wmemcpy_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count)
{
    return WideCall(memcpy_s, dest, destMax, src, count);
}

extern "C" errno_t wmemmove_s(wchar_t *dest, size_t destMax, const wchar_t *src, size_t count)
{
    return WideCall(memmove_s, dest, destMax, src, count);
}
