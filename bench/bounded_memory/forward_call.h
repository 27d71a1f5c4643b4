// Check-free functions of the same shape as memcpy_s and memset_s that only
// forward to the platform routine. Built into a shared library of their own,
// they cost exactly one extra call layer: the benchmark compares the bounded
// functions with them to tell the cost of the checks from that of the call.
#ifndef UVO_BENCH_BOUNDED_MEMORY_FORWARD_CALL_H
#define UVO_BENCH_BOUNDED_MEMORY_FORWARD_CALL_H

#include <cstddef>

extern "C" {
int ForwardMemcpy(void *dest, std::size_t destMax, const void *src, std::size_t count);
int ForwardMemset(void *dest, std::size_t destMax, int c, std::size_t count);
}

#endif
