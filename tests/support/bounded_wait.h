// Waits in tests that end: a condition polled until it holds or a generous
// limit has passed, so that a fault fails the test instead of hanging it.
#ifndef UVO_TESTS_SUPPORT_BOUNDED_WAIT_H
#define UVO_TESTS_SUPPORT_BOUNDED_WAIT_H

#include <chrono>
#include <thread>

// True once condition() holds; false when it still does not after limit.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

#endif
