/*
 * Replaces the program's global operator new and delete with malloc and free, and lets a
 * thread-local countdown, armed by the constructor and disarmed by the destructor, make one
 * allocation throw.
 */
#include "failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {

// Allocations of this thread before the failing one; -1 while none is armed.
thread_local long t_countdown = -1;
thread_local bool t_failed = false;

} // namespace

FailingAllocation::FailingAllocation(long nth)
{
    t_failed = false;
    t_countdown = nth;
}

FailingAllocation::~FailingAllocation()
{
    t_countdown = -1;
}

bool FailingAllocation::Failed() const
{
    return t_failed;
}

void *operator new(std::size_t size)
{
    // With nth 2, two calls succeed (2, then 1); the third sees 0, throws and leaves -1, which
    // disarms the countdown.
    if (t_countdown >= 0 && t_countdown-- == 0) {
        t_failed = true;
        throw std::bad_alloc();
    }
    if (void *block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}
