/*
 * Lends the lock's mode flag and three atomics to spinning templates, so a blocked caller stays
 * runnable, pausing and then yielding, until the count lets it in; the unlocking calls never wait.
 */
#include <uvofyrofw/spin_rw_lock.h>

#include "threads/spin_wait.h"

namespace ZETO {
namespace Utils {

RWLock::RWLock(bool writeFirst)
    : writeFirst_(writeFirst), writer_(pthread_t{}), lockCount_(0), waitingWriters_(0)
{
}

RWLock::~RWLock() = default;

void RWLock::LockRead()
{
    SpinLockRead<PauseThenYield>({writeFirst_, writer_, lockCount_, waitingWriters_});
}

void RWLock::UnLockRead()
{
    SpinUnLockRead({writeFirst_, writer_, lockCount_, waitingWriters_});
}

void RWLock::LockWrite()
{
    SpinLockWrite<PauseThenYield>({writeFirst_, writer_, lockCount_, waitingWriters_});
}

void RWLock::UnLockWrite()
{
    SpinUnLockWrite({writeFirst_, writer_, lockCount_, waitingWriters_});
}

} // namespace Utils
} // namespace ZETO
