#include <uvofyrofw/task_pool.h>

namespace ZETO {

Semaphore::Semaphore(int value) : count_(value) {}

void Semaphore::Wait()
{
    std::unique_lock<std::mutex> lock(lock_);
    if (--count_ < 0) {
        // Only a Post hands out a wake-up, so a spurious return from the
        // condition wait goes back to waiting.
        wakeUp_.wait(lock, [this] { return wakeups_ > 0; });
        --wakeups_;
    }
}

void Semaphore::Post()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (count_++ < 0) {
        ++wakeups_;
        wakeUp_.notify_one();
    }
}

} // namespace ZETO
