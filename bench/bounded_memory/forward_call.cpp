/*
 * Ignores the destination capacity and returns a constant 0, so the C library routine does all the
 * work.
 */
#include "bench/bounded_memory/forward_call.h"

#include <cstring>

extern "C" int ForwardMemcpy(void *dest, std::size_t, const void *src, std::size_t count)
{
    std::memcpy(dest, src, count);
    return 0;
}

extern "C" int ForwardMemset(void *dest, std::size_t, int c, std::size_t count)
{
    std::memset(dest, c, count);
    return 0;
}
