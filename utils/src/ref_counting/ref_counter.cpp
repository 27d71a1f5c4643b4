#include <uvofyrofw/ref_counting.h>

#include "ref_counting/acquire_fence.h"

#include <log_base_internal/utils_log.h>

namespace ZETO {
namespace {

// Takes the callback by value: destroying the object may delete the counter,
// callback included, while it runs.
void DestroyObject(RefCounter::RefPtrCallback callback)
{
    if (callback) {
        callback();
    }
}

} // namespace

RefCounter::RefCounter() = default;

RefCounter::~RefCounter() = default;

int RefCounter::GetRefCount() const
{
    return refCount_.load();
}

void RefCounter::IncRefCount()
{
    refCount_.fetch_add(1, std::memory_order_relaxed);
}

void RefCounter::DecRefCount()
{
    if (refCount_.load(std::memory_order_relaxed) > 0 &&
        refCount_.fetch_sub(1, std::memory_order_release) == 1) {
        AcquireAfterLastRelease([this] { return refCount_.load(std::memory_order_acquire); });
        delete this;
    }
}

void RefCounter::SetCallback(const RefPtrCallback &callback)
{
    callback_ = callback;
}

void RefCounter::RemoveCallback()
{
    callback_ = nullptr;
}

bool RefCounter::IsRefPtrValid() const
{
    return static_cast<bool>(callback_);
}

int RefCounter::IncStrongRefCount(const void *)
{
    int cur = strongCount_.load(std::memory_order_relaxed);
    if (cur < 0) {
        return cur;
    }
    cur = strongCount_.fetch_add(1, std::memory_order_relaxed);
    if (cur == INITIAL_STRONG_VALUE) {
        strongCount_.fetch_sub(INITIAL_STRONG_VALUE, std::memory_order_release);
    }
    return cur;
}

int RefCounter::DecStrongRefCount(const void *)
{
    const int cur = strongCount_.load(std::memory_order_relaxed);
    if (cur == INITIAL_STRONG_VALUE) {
        UTILS_LOGF("decStrongRef when there is nerver a strong reference");
        return cur;
    }
    if (cur > 0) {
        return strongCount_.fetch_sub(1, std::memory_order_release);
    }
    return cur;
}

int RefCounter::GetStrongRefCount() const
{
    return strongCount_.load();
}

int RefCounter::IncWeakRefCount(const void *)
{
    return weakCount_.fetch_add(1, std::memory_order_relaxed);
}

int RefCounter::DecWeakRefCount(const void *)
{
    const int cur = weakCount_.load(std::memory_order_relaxed);
    if (cur < 1) {
        return cur;
    }
    const int old = weakCount_.fetch_sub(1, std::memory_order_release);
    if (old != 1) {
        return old;
    }
    AcquireAfterLastRelease([this] { return weakCount_.load(std::memory_order_acquire); });
    if (IsLifeTimeExtended()) {
        DestroyObject(callback_);
    } else if (strongCount_.load(std::memory_order_relaxed) == INITIAL_STRONG_VALUE) {
        UTILS_LOGW(
            "dec the last weakRef before it had a strong reference, delete refbase to avoid Memory Leak");
        DestroyObject(callback_);
    } else if (!IsRefPtrValid()) {
        // The object went with its last strong reference; give up its share
        // of this counter.
        DecRefCount();
    }
    // Otherwise the object outlived its last reference (an attempt reference
    // given back as the last strong one does not delete it): it keeps its
    // share of this counter, which its destructor gives up.
    // This counter may be gone now.
    return 1;
}

int RefCounter::GetWeakRefCount() const
{
    return weakCount_.load();
}

void RefCounter::SetAttemptAcquire()
{
    attemptCount_.fetch_add(1, std::memory_order_relaxed);
}

bool RefCounter::IsAttemptAcquireSet() const
{
    return attemptCount_.load(std::memory_order_relaxed) > 0;
}

void RefCounter::ClearAttemptAcquire()
{
    attemptCount_.fetch_sub(1, std::memory_order_relaxed);
}

int RefCounter::GetAttemptAcquire() const
{
    return attemptCount_.load();
}

void RefCounter::ExtendObjectLifetime()
{
    flags_.fetch_or(FLAG_EXTEND_LIFE_TIME, std::memory_order_relaxed);
}

bool RefCounter::IsLifeTimeExtended() const
{
    return (flags_.load(std::memory_order_relaxed) & FLAG_EXTEND_LIFE_TIME) != 0;
}

bool RefCounter::AttemptIncStrongRef(const void *objectId, int &outCount)
{
    int cur = strongCount_.load(std::memory_order_relaxed);
    IncWeakRefCount(objectId);
    bool taken = false;
    while (!taken && cur > 0 && cur != INITIAL_STRONG_VALUE) {
        taken = strongCount_.compare_exchange_weak(cur, cur + 1, std::memory_order_relaxed);
    }
    if (!taken && cur == INITIAL_STRONG_VALUE && !IsLifeTimeExtended()) {
        while (!taken && cur > 0) {
            taken = strongCount_.compare_exchange_weak(cur, cur + 1, std::memory_order_relaxed);
        }
    }
    if (!taken && IsLifeTimeExtended()) {
        cur = strongCount_.fetch_add(1, std::memory_order_relaxed);
    }
    if (cur == INITIAL_STRONG_VALUE) {
        outCount = INITIAL_STRONG_VALUE;
        strongCount_.fetch_sub(INITIAL_STRONG_VALUE, std::memory_order_release);
        return true;
    }
    if (cur < 0 || (cur == 0 && !IsLifeTimeExtended())) {
        DecWeakRefCount(objectId);
        return false;
    }
    return true;
}

bool RefCounter::AttemptIncStrong(const void *objectId)
{
    IncWeakRefCount(objectId);
    int cur = strongCount_.load(std::memory_order_relaxed);
    bool taken = false;
    while (!taken && cur > 0) {
        taken = strongCount_.compare_exchange_weak(cur, cur + 1, std::memory_order_relaxed);
    }
    if (!taken) {
        DecWeakRefCount(objectId);
    }
    return taken;
}

void RefCounter::DebugRefBase(const void *) {}

// The two operations every strong handle calls live beside the counter, so
// that the counter's operations run inline in them.
void RefBase::IncStrongRef(const void *objectId)
{
    // A reference taken after the last one went (logged below) races with
    // the deletion of this object: only the counter, pinned by the weak
    // reference taken first, is read after the increment.
    RefCounter *const refs = refs_;
    if (refs == nullptr) {
        return;
    }
    // Every strong reference carries a weak one.
    refs->IncWeakRefCount(objectId);
    const int old = refs->IncStrongRefCount(objectId);
    if (old < 0) {
        return;
    }
    if (old == INITIAL_STRONG_VALUE) {
        OnFirstStrongRef(objectId);
    } else if (old == 0 && !refs->IsLifeTimeExtended()) {
        UTILS_LOGF("%{public}p still incStrongRef after last strong ref", static_cast<const void *>(this));
    }
}

void RefBase::DecStrongRef(const void *objectId)
{
    // The object may be deleted half-way; the counter outlives it.
    RefCounter *const refs = refs_;
    if (refs == nullptr) {
        return;
    }
    // Logs a release of a reference that was never taken.
    const int old = refs->DecStrongRefCount(objectId);
    if (old != INITIAL_STRONG_VALUE && old < 1) {
        UTILS_LOGF("%{public}p call decStrongRef too many times", static_cast<const void *>(this));
    } else if (old == 1) {
        AcquireAfterLastRelease([refs] { return refs->GetStrongRefCount(); });
        OnLastStrongRef(objectId);
        if (!refs->IsLifeTimeExtended()) {
            DestroyObject(refs->callback_);
        }
    }
    refs->DecWeakRefCount(objectId);
}

} // namespace ZETO
