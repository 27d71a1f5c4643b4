/*
 * Serves parcel memory from the C heap, so a block obtained here must be grown and released with
 * realloc and free too.
 */
#include <uvofyrofw/parcel.h>

#include <cstdlib>

namespace ZETO {

Allocator::~Allocator() = default;

DefaultAllocator::~DefaultAllocator() = default;

void *DefaultAllocator::Realloc(void *data, size_t newSize)
{
    return realloc(data, newSize);
}

void *DefaultAllocator::Alloc(size_t size)
{
    return malloc(size);
}

void DefaultAllocator::Dealloc(void *data)
{
    if (data != nullptr) {
        free(data);
    }
}

} // namespace ZETO
