// A spinning read-write lock for short critical sections: many readers or
// one writer, optionally preferring writers, re-entrant for the writer. It
// never sleeps on a kernel object; a waiter spins with a pause hint and,
// after a short spin, yields the processor to other runnable threads, so that
// a preempted holder gets to run. Nothing here logs.
#ifndef UVOFYROFW_SPIN_RW_LOCK_H
#define UVOFYROFW_SPIN_RW_LOCK_H

#include <uvofyrofw/export.h>

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace ZETO {
namespace Utils {

// With writeFirst, a waiting writer keeps new readers out, so writers cannot
// starve; without it a steady stream of readers can hold a writer off.
//
// The writer may take read locks and further write locks inside its write
// section without blocking; one UnLockWrite releases the write lock however
// often that thread called LockWrite. A thread that holds a read lock must
// not call LockWrite (it would wait for itself), and with writeFirst a reader
// must not take a second read lock while another thread may wait to write.
// UnLockWrite from any thread but the writer does nothing.
class UVO_EXPORT RWLock {
public:
    // writeFirst: a waiting writer goes before new readers.
    explicit RWLock(bool writeFirst = true);
    virtual ~RWLock();
    RWLock(const RWLock &) = delete;
    RWLock &operator=(const RWLock &) = delete;

    // Take and release a read lock, and the write lock, as described above.
    void LockRead();
    void UnLockRead();
    void LockWrite();
    void UnLockWrite();

private:
    const bool writeFirst_;
    std::atomic<pthread_t> writer_;       // the write holder; 0 when none
    std::atomic<int32_t> lockCount_;      // 0 free, n > 0 readers, -1 a writer
    std::atomic<int32_t> waitingWriters_; // writers trying to take the lock
};

} // namespace Utils
} // namespace ZETO

#endif
