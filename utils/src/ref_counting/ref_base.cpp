#include <uvofyrofw/ref_counting.h>

#include <log_base_internal/utils_log.h>

#include <new>

namespace ZETO {
namespace {

// Gives a fresh counter its first owner, the object, and the callable that
// deletes that object. Null stays null.
RefCounter *Adopt(RefCounter *counter, RefBase *object)
{
    if (counter != nullptr) {
        counter->IncRefCount();
        counter->SetCallback([object] { object->RefPtrCallback(); });
    }
    return counter;
}

// The object gives up its counter: the counter no longer deletes the object
// and is freed once nothing else holds it.
void Abandon(RefCounter *counter)
{
    counter->RemoveCallback();
    counter->DecRefCount();
}

// Whether anything but the object itself holds or counts references to it.
bool IsReferenced(const RefCounter *counter)
{
    return counter->GetStrongRefCount() != INITIAL_STRONG_VALUE || counter->GetWeakRefCount() != 0 ||
           counter->GetRefCount() != 1;
}

} // namespace

RefBase::RefBase() : refs_(Adopt(new RefCounter(), this)) {}

// A copy is a new object with counts of its own; the source is not read.
RefBase::RefBase(const RefBase &) : refs_(Adopt(new (std::nothrow) RefCounter(), this)) {}

// Assigning a value does not change who refers to this object: a counter
// that handles rely on stays, and only an unreferenced object gets fresh
// counts.
RefBase &RefBase::operator=(const RefBase &)
{
    if (refs_ != nullptr && IsReferenced(refs_)) {
        return *this;
    }
    if (refs_ != nullptr) {
        Abandon(refs_);
    }
    refs_ = Adopt(new (std::nothrow) RefCounter(), this);
    return *this;
}

// The counter moves with its counts; its callback now deletes this object,
// the one it counts, rather than the moved-from one.
RefBase::RefBase(RefBase &&other) noexcept : refs_(other.refs_)
{
    other.refs_ = nullptr;
    if (refs_ != nullptr) {
        refs_->SetCallback([this] { RefPtrCallback(); });
    }
}

// Like copy assignment, a move into an object that something refers to
// keeps its counter; the source then keeps its own.
RefBase &RefBase::operator=(RefBase &&other) noexcept
{
    if (refs_ == other.refs_ || (refs_ != nullptr && IsReferenced(refs_))) {
        return *this;
    }
    if (refs_ != nullptr) {
        Abandon(refs_);
    }
    refs_ = other.refs_;
    other.refs_ = nullptr;
    if (refs_ != nullptr) {
        refs_->SetCallback([this] { RefPtrCallback(); });
    }
    return *this;
}

RefBase::~RefBase()
{
    if (refs_ == nullptr) {
        return;
    }
    refs_->RemoveCallback();
    // Without any weak reference left (extended lifetime, or an object that
    // outlived its last strong reference), or without any strong reference
    // ever, nothing else releases the counter. Otherwise the last weak
    // reference does.
    if (refs_->GetWeakRefCount() == 0 || refs_->GetStrongRefCount() == INITIAL_STRONG_VALUE) {
        refs_->DecRefCount();
    }
    refs_ = nullptr;
}

void RefBase::RefPtrCallback()
{
    delete this;
}

void RefBase::OnFirstStrongRef(const void *) {}

void RefBase::OnLastStrongRef(const void *) {}

void RefBase::OnLastWeakRef(const void *) {}

bool RefBase::OnAttemptPromoted(const void *)
{
    return true;
}

int RefBase::GetSptrRefCount()
{
    return refs_ != nullptr ? refs_->GetStrongRefCount() : 0;
}

WeakRefCounter *RefBase::CreateWeakRef(void *cookie)
{
    return refs_ != nullptr ? new (std::nothrow) WeakRefCounter(refs_, cookie) : nullptr;
}

void RefBase::IncWeakRef(const void *objectId)
{
    if (refs_ != nullptr) {
        refs_->IncWeakRefCount(objectId);
    }
}

void RefBase::DecWeakRef(const void *objectId)
{
    if (refs_ != nullptr) {
        refs_->DecWeakRefCount(objectId);
    }
}

int RefBase::GetWptrRefCount()
{
    return refs_ != nullptr ? refs_->GetWeakRefCount() : 0;
}

bool RefBase::AttemptAcquire(const void *objectId)
{
    if (refs_ == nullptr) {
        return false;
    }
    int outCount = 0;
    if (!refs_->AttemptIncStrongRef(objectId, outCount)) {
        return false;
    }
    refs_->SetAttemptAcquire();
    if (outCount == INITIAL_STRONG_VALUE) {
        OnFirstStrongRef(objectId);
    }
    return true;
}

bool RefBase::AttemptIncStrongRef(const void *objectId)
{
    if (refs_ == nullptr || !OnAttemptPromoted(objectId)) {
        return false;
    }
    int outCount = 0;
    const bool taken = refs_->AttemptIncStrongRef(objectId, outCount);
    if (outCount == INITIAL_STRONG_VALUE) {
        OnFirstStrongRef(objectId);
    }
    return taken;
}

bool RefBase::AttemptIncStrong(const void *objectId)
{
    if (refs_ == nullptr || !refs_->AttemptIncStrong(objectId)) {
        return false;
    }
    refs_->SetAttemptAcquire();
    return true;
}

bool RefBase::IsAttemptAcquireSet()
{
    return refs_ != nullptr && refs_->IsAttemptAcquireSet();
}

void RefBase::CheckIsAttemptAcquireSet(const void *objectId)
{
    // Once the strong reference is given back, another thread may drop the
    // last one and delete this object: the counter, which the weak
    // reference still pins, is read from here on.
    RefCounter *const refs = refs_;
    if (refs == nullptr || refs->GetAttemptAcquire() < 1) {
        return;
    }
    refs->ClearAttemptAcquire();
    const int attempts = refs->GetAttemptAcquire();
    if (attempts < 0) {
        UTILS_LOGF("Multi-threads trigger illegal decstrong from %{public}d due to AttemptIncStrong in ipc",
                   attempts);
    }
    refs->DecStrongRefCount(objectId);
    refs->DecWeakRefCount(objectId);
}

void RefBase::ExtendObjectLifetime()
{
    if (refs_ != nullptr) {
        refs_->ExtendObjectLifetime();
    }
}

bool RefBase::IsExtendLifeTimeSet()
{
    return refs_ != nullptr && refs_->IsLifeTimeExtended();
}

RefCounter *RefBase::GetRefCounter() const
{
    return refs_;
}

void RefBase::EnableTracker() {}

} // namespace ZETO
