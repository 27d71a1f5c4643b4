// The spinning read-write lock's operations over its four words, as templates
// over the wait step, so that the benchmark can run the very same operations
// with a bare spin next to the pause-then-yield step the library uses.
#ifndef UVO_UTILS_THREADS_SPIN_WAIT_H
#define UVO_UTILS_THREADS_SPIN_WAIT_H

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <sched.h>

namespace ZETO {
namespace Utils {

// One pause hint: tells the core that this is a spin, freeing pipeline
// resources for a sibling hardware thread and easing the cache line's
// ping-pong. On Arm, ISB gives a short, real delay where YIELD is a no-op on
// most cores.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("isb" ::: "memory");
#endif
}

// The library's wait step: pause hints for a short spin, then yield the
// processor on every further step. The waiter stays runnable (it never
// sleeps on a kernel object), but a holder that was preempted on a crowded
// processor gets the time slice instead of the spinner.
class PauseThenYield {
public:
    void Once()
    {
        if (spins_ < kSpinsBeforeYield) {
            ++spins_;
            CpuRelax();
        } else {
            sched_yield();
        }
    }

private:
    static constexpr int kSpinsBeforeYield = 64;
    int spins_ = 0;
};

// The lock's state: the fields of RWLock, by reference. Every atomic
// operation is sequentially consistent.
struct SpinRWWords {
    bool writeFirst;
    std::atomic<pthread_t> &writer;       // the write holder; 0 when none
    std::atomic<int32_t> &lockCount;      // 0 free, n > 0 readers, -1 a writer
    std::atomic<int32_t> &waitingWriters; // writers trying to take the lock

    bool CallerIsWriter() const { return pthread_equal(writer.load(), pthread_self()) != 0; }
};

// The writer already has exclusive access: its read locks are not counted.
// Others move the count from n >= 0 to n + 1; with writeFirst a reader also
// waits while any writer waits.
template <class Wait> void SpinLockRead(const SpinRWWords &w)
{
    if (w.CallerIsWriter()) {
        return;
    }
    Wait wait;
    for (;;) {
        int32_t count = w.lockCount.load();
        if (count != -1 && !(w.writeFirst && w.waitingWriters.load() != 0) &&
            w.lockCount.compare_exchange_weak(count, count + 1)) {
            return;
        }
        wait.Once();
    }
}

inline void SpinUnLockRead(const SpinRWWords &w)
{
    if (!w.CallerIsWriter()) {
        w.lockCount.fetch_sub(1);
    }
}

// Re-entrant: a nested LockWrite of the writer is not counted. Others
// announce themselves as waiting, then move the count from 0 to -1.
template <class Wait> void SpinLockWrite(const SpinRWWords &w)
{
    if (w.CallerIsWriter()) {
        return;
    }
    w.waitingWriters.fetch_add(1);
    Wait wait;
    for (;;) {
        int32_t expected = 0;
        if (w.lockCount.compare_exchange_weak(expected, -1)) {
            break;
        }
        wait.Once();
    }
    w.waitingWriters.fetch_sub(1);
    w.writer.store(pthread_self());
}

// Only the writer releases, and only a held write lock.
inline void SpinUnLockWrite(const SpinRWWords &w)
{
    if (w.CallerIsWriter() && w.lockCount.load() == -1) {
        w.writer.store(pthread_t{});
        w.lockCount.store(0);
    }
}

} // namespace Utils
} // namespace ZETO

#endif
