/*
 * Ties weak references to one RefCounter. The object holds a plain reference on that counter for
 * its whole life and passes on just its first and last weak reference, so many holders count as
 * one there. The last DecWeakRefCount deletes the object, which therefore has to come from new.
 */
#include <uvofyrofw/ref_counting.h>

#include "ref_counting/acquire_fence.h"

namespace ZETO {

WeakRefCounter::WeakRefCounter(RefCounter *counter, void *cookie) : refCounter_(counter), cookie_(cookie)
{
    if (refCounter_ != nullptr) {
        refCounter_->IncRefCount();
    }
}

WeakRefCounter::~WeakRefCounter()
{
    if (refCounter_ != nullptr) {
        refCounter_->DecRefCount();
    }
}

int WeakRefCounter::GetWeakRefCount() const
{
    return weakCount_.load();
}

void *WeakRefCounter::GetRefPtr()
{
    void *cookie = cookie_.load(std::memory_order_relaxed);
    // Clearing the cookie makes the answer stick: later calls return null without asking the
    // counter again.
    if (cookie != nullptr && (refCounter_ == nullptr || !refCounter_->IsRefPtrValid())) {
        cookie_.store(nullptr, std::memory_order_relaxed);
        cookie = nullptr;
    }
    return cookie;
}

void WeakRefCounter::IncWeakRefCount(const void *objectId)
{
    if (weakCount_.fetch_add(1, std::memory_order_relaxed) == 0 && refCounter_ != nullptr) {
        refCounter_->IncWeakRefCount(objectId);
    }
}

void WeakRefCounter::DecWeakRefCount(const void *objectId)
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder.
    if (weakCount_.fetch_sub(1, std::memory_order_release) == 1) {
        AcquireAfterLastRelease([this] { return weakCount_.load(std::memory_order_acquire); });
        if (refCounter_ != nullptr) {
            refCounter_->DecWeakRefCount(objectId);
        }
        delete this;
    }
}

bool WeakRefCounter::AttemptIncStrongRef(const void *objectId)
{
    int unused = 0;
    return refCounter_ != nullptr && refCounter_->AttemptIncStrongRef(objectId, unused);
}

} // namespace ZETO
