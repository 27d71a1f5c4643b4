// Bounded waiting for the thread, pool and lock tests: a fault makes a wait
// return false (and the test fail) instead of blocking the suite.
#ifndef UVO_TESTS_UTILS_THREADS_THREAD_GATE_H
#define UVO_TESTS_UTILS_THREADS_THREAD_GATE_H

#include "bounded_wait.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace threads_test {

// Long enough for a loaded 2-core machine under ThreadSanitizer or qemu.
constexpr std::chrono::milliseconds kPatience{20000};
// How long a call that must block is watched to stay blocked.
constexpr std::chrono::milliseconds kStaysBlocked{100};

// Polls pred (tests/support/bounded_wait.h) with the longer patience.
template <class Pred> bool WaitFor(Pred pred, std::chrono::milliseconds limit = kPatience)
{
    return Eventually(pred, limit);
}

// A one-way gate: threads wait (bounded) until a test opens it.
class Gate {
public:
    void Open()
    {
        std::lock_guard<std::mutex> guard(lock_);
        open_ = true;
        opened_.notify_all();
    }

    bool Pass(std::chrono::milliseconds limit = kPatience)
    {
        std::unique_lock<std::mutex> lock(lock_);
        return opened_.wait_for(lock, limit, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

} // namespace threads_test

#endif
