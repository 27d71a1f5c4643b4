// Waits of concurrency tests, each bounded so that a fault fails the test
// instead of hanging it.
#ifndef UVO_TESTS_SUPPORT_BOUNDED_WAIT_H
#define UVO_TESTS_SUPPORT_BOUNDED_WAIT_H

#include <chrono>
#include <future>
#include <thread>

// Generous: what the slowest shared machine needs for something that takes
// milliseconds.
inline constexpr std::chrono::seconds kWaitBound{10};

// Polls condition every millisecond until it holds (true) or bound has
// passed (false).
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds bound = kWaitBound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits for a task started with std::async; true, with its end taken, when
// it ended within kWaitBound.
inline bool EndsInTime(std::future<void> &task)
{
    if (task.wait_for(kWaitBound) != std::future_status::ready) {
        return false;
    }
    task.get();
    return true;
}

#endif
