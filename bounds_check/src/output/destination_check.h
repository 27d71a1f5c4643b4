// Argument checks shared by the exported printf functions.
#ifndef UVOFYROFW_BOUNDS_CHECK_OUTPUT_DESTINATION_CHECK_H
#define UVOFYROFW_BOUNDS_CHECK_OUTPUT_DESTINATION_CHECK_H

#include <cstddef>

namespace uvo::format {

// The destination can be written: non-null, capacity 1 to maxCapacity.
template <typename CharT>
bool IsWritableDestination(const CharT *dest, std::size_t destMax, std::size_t maxCapacity)
{
    return dest != nullptr && destMax >= 1 && destMax <= maxCapacity;
}

// Result of a failed check: the destination, when writable, is emptied.
template <typename CharT> int RejectCall(CharT *dest, std::size_t destMax, std::size_t maxCapacity)
{
    if (IsWritableDestination(dest, destMax, maxCapacity)) {
        dest[0] = 0;
    }
    return -1;
}

} // namespace uvo::format

#endif
