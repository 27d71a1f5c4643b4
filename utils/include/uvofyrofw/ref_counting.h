// Intrusive strong and weak reference counting for objects shared between
// threads. A counted object derives from RefBase; its counts live in a
// RefCounter allocated beside it, which outlives the object while weak
// references remain. sptr and wptr are the strong and weak handles.
//
// Every objectId is an identity token of the caller: the handles pass their
// own address, the library hands it on to the hooks and otherwise ignores it.
// No operation takes a lock. Misuse (releasing a reference that was never
// taken, taking one after the last went) is logged and never stops the
// program.
#ifndef UVOFYROFW_REF_COUNTING_H
#define UVOFYROFW_REF_COUNTING_H

#include <uvofyrofw/export.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace ZETO {

// Strong count of an object that never had a strong reference.
constexpr int INITIAL_STRONG_VALUE = 1 << 28;
// Flag: the object lives until its last weak reference, not its last strong one.
constexpr unsigned int FLAG_EXTEND_LIFE_TIME = 0x00000002;

class RefBase;

// The counts of one object. Owned by the object (one reference) and by each
// WeakRefCounter on it (one each); deletes itself when the last goes.
class UVO_EXPORT RefCounter {
public:
    // What deletes the object.
    using RefPtrCallback = std::function<void()>;

    RefCounter();
    virtual ~RefCounter();
    RefCounter(const RefCounter &) = delete;
    RefCounter &operator=(const RefCounter &) = delete;

    // The counter's owners: the object and each WeakRefCounter on it.
    int GetRefCount() const;
    void IncRefCount();
    // Deletes the counter when its last owner goes.
    void DecRefCount();

    // The callable that deletes the object; installed by RefBase.
    void SetCallback(const RefPtrCallback &callback);
    // Forgets the callable.
    void RemoveCallback();
    // True while the object exists.
    bool IsRefPtrValid() const;

    // Both return the count before the call; a negative count is left alone.
    int IncStrongRefCount(const void *objectId);
    int DecStrongRefCount(const void *objectId);
    // The strong count: INITIAL_STRONG_VALUE before the first strong reference.
    int GetStrongRefCount() const;

    // Takes one weak reference; returns the count before the call.
    int IncWeakRefCount(const void *objectId);
    // Releases one weak reference. The last one deletes the object when its
    // lifetime is extended or it never had a strong reference, and otherwise
    // gives up the object's own reference to this counter.
    int DecWeakRefCount(const void *objectId);
    // The weak count.
    int GetWeakRefCount() const;

    // The count of strong references taken by attempt operations and not yet
    // given back: raised, tested, lowered and read.
    void SetAttemptAcquire();
    bool IsAttemptAcquireSet() const;
    void ClearAttemptAcquire();
    int GetAttemptAcquire() const;

    // Sets and tests FLAG_EXTEND_LIFE_TIME: the object then lives until its
    // last weak reference.
    void ExtendObjectLifetime();
    bool IsLifeTimeExtended() const;

    // Promotes a weak reference to a strong one: fails once the strong count
    // reached 0 (normal lifetime). outCount becomes INITIAL_STRONG_VALUE when
    // this took the first strong reference, and is not written otherwise.
    bool AttemptIncStrongRef(const void *objectId, int &outCount);
    // Takes a strong reference while the strong count is positive; an object
    // that never had one ends at INITIAL_STRONG_VALUE + 1.
    bool AttemptIncStrong(const void *objectId);

    // A hook for reference tracking; does nothing.
    void DebugRefBase(const void *objectId);

private:
    // The last strong release runs the callback itself.
    friend class RefBase;

    std::atomic<int> strongCount_{INITIAL_STRONG_VALUE};
    std::atomic<int> weakCount_{0};
    std::atomic<int> refCount_{0};
    std::atomic<unsigned int> flags_{0};
    std::atomic<int> attemptCount_{0};
    RefPtrCallback callback_;
};

// The record behind weak handles: pins the object's counter and remembers
// the object's address. Weak handles copied from one another share it; it
// deletes itself after its last one.
class UVO_EXPORT WeakRefCounter {
public:
    // A record of the object at cookie, pinning counter; its own count is 0.
    WeakRefCounter(RefCounter *counter, void *cookie);
    virtual ~WeakRefCounter();
    WeakRefCounter(const WeakRefCounter &) = delete;
    WeakRefCounter &operator=(const WeakRefCounter &) = delete;

    // The weak handles sharing this record.
    int GetWeakRefCount() const;
    // The object's address, or null once the object is gone. Reading it while
    // another thread drops the object's last strong reference is a race:
    // promote instead.
    void *GetRefPtr();
    // Takes one weak reference; the first also takes one on the counter.
    void IncWeakRefCount(const void *objectId);
    // May delete this record.
    void DecWeakRefCount(const void *objectId);
    // RefCounter::AttemptIncStrongRef of the object's counter.
    bool AttemptIncStrongRef(const void *objectId);

private:
    std::atomic<int> weakCount_{0};
    RefCounter *const refCounter_;
    std::atomic<void *> cookie_;
};

// Base of every counted object. A copy gets fresh counts of its own, and so
// does an object that nothing refers to when a value is copied into it; a
// move hands the source's counter to such an object, whose callback then
// deletes it. An object that something refers to keeps its counts through
// both assignments.
class UVO_EXPORT RefBase {
public:
    // Fresh counts; copies and moves as described above.
    RefBase();
    RefBase(const RefBase &);
    RefBase &operator=(const RefBase &);
    RefBase(RefBase &&other) noexcept;
    RefBase &operator=(RefBase &&other) noexcept;
    virtual ~RefBase();

    // Deletes this object; called when its last reference goes.
    virtual void RefPtrCallback();
    // Hooks, called without any lock on the thread that caused the change.
    virtual void OnFirstStrongRef(const void *objectId);
    virtual void OnLastStrongRef(const void *objectId);
    // Never called by the library.
    virtual void OnLastWeakRef(const void *objectId);
    // A false answer refuses AttemptIncStrongRef.
    virtual bool OnAttemptPromoted(const void *objectId);

    // Takes and releases one strong reference; the first calls
    // OnFirstStrongRef, the last OnLastStrongRef and then deletes the object
    // (unless its lifetime is extended).
    void IncStrongRef(const void *objectId);
    void DecStrongRef(const void *objectId);
    // The raw strong count: INITIAL_STRONG_VALUE before the first reference.
    int GetSptrRefCount();

    // A new weak record for this object (own count 0), or null.
    WeakRefCounter *CreateWeakRef(void *cookie);
    // Takes and releases one weak reference on the counter; the weak count.
    void IncWeakRef(const void *objectId);
    void DecWeakRef(const void *objectId);
    int GetWptrRefCount();

    // Promotion: AttemptIncStrongRef takes a strong reference unless the
    // strong count reached 0 or OnAttemptPromoted refuses; AttemptAcquire
    // does the same without asking the hook, and AttemptIncStrong also for
    // an object that never had a strong reference. The last two record the
    // reference as taken by an attempt (IsAttemptAcquireSet), for
    // CheckIsAttemptAcquireSet to give back.
    bool AttemptAcquire(const void *objectId);
    bool AttemptIncStrongRef(const void *objectId);
    bool AttemptIncStrong(const void *objectId);
    bool IsAttemptAcquireSet();
    // Gives back one strong reference taken by an attempt operation, without
    // the last-reference hook or the deletion.
    void CheckIsAttemptAcquireSet(const void *objectId);

    // The object lives until its last weak reference from now on.
    void ExtendObjectLifetime();
    bool IsExtendLifeTimeSet();

    // Null only after a failed allocation in a copy, or once moved from.
    RefCounter *GetRefCounter() const;
    // A hook for reference tracking; does nothing.
    void EnableTracker();

private:
    RefCounter *refs_ = nullptr;
};

namespace RefHandleDetail {

// The RefBase of a counted object, also through a pointer to const.
template <typename T> RefBase *Base(T *object)
{
    return const_cast<RefBase *>(static_cast<const RefBase *>(object));
}

// Enables a handle conversion from From to To where the pointers convert.
template <typename From, typename To>
using EnableIfConvertible = std::enable_if_t<std::is_convertible<From *, To *>::value>;

} // namespace RefHandleDetail

template <typename T> class wptr;

// Strong handle. Each handle takes its references under its own address and
// releases them under the same address, also when copied, moved or assigned:
// a move re-registers the reference with the destination before the source
// lets go, so the count never passes through 0 on the way.
template <typename T> class sptr {
public:
    // A null handle, or a strong reference to object or to the other handle's
    // object.
    sptr() noexcept = default;
    sptr(std::nullptr_t) noexcept {}
    sptr(T *object) : object_(object) { Acquire(); }
    sptr(const sptr &other) : object_(other.object_) { Acquire(); }
    sptr(sptr &&other) noexcept : object_(other.object_)
    {
        Acquire();
        other.Clear();
    }
    template <typename O, typename = RefHandleDetail::EnableIfConvertible<O, T>>
    sptr(const sptr<O> &other) : object_(other.GetRefPtr())
    {
        Acquire();
    }
    template <typename O, typename = RefHandleDetail::EnableIfConvertible<O, T>>
    sptr(sptr<O> &&other) noexcept : object_(other.GetRefPtr())
    {
        Acquire();
        other.Clear();
    }
    ~sptr() { Clear(); }

    // Refers to the other handle's object, or to object, or to nothing.
    sptr &operator=(const sptr &other)
    {
        Reset(other.object_);
        return *this;
    }
    sptr &operator=(sptr &&other) noexcept
    {
        if (this != &other) {
            Reset(other.object_);
            other.Clear();
        }
        return *this;
    }
    template <typename O, typename = RefHandleDetail::EnableIfConvertible<O, T>>
    sptr &operator=(const sptr<O> &other)
    {
        Reset(other.GetRefPtr());
        return *this;
    }
    template <typename O, typename = RefHandleDetail::EnableIfConvertible<O, T>>
    sptr &operator=(sptr<O> &&other) noexcept
    {
        Reset(other.GetRefPtr());
        other.Clear();
        return *this;
    }
    sptr &operator=(T *object)
    {
        Reset(object);
        return *this;
    }
    sptr &operator=(std::nullptr_t) noexcept
    {
        Clear();
        return *this;
    }

    // Lets go of the object (which may delete it); the handle becomes null.
    void Clear()
    {
        if (object_ != nullptr) {
            T *old = object_;
            object_ = nullptr;
            RefHandleDetail::Base(old)->DecStrongRef(this);
        }
    }

    // The object (null for a null handle).
    T *GetRefPtr() const noexcept { return object_; }
    T &operator*() const noexcept { return *object_; }
    T *operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    void Acquire()
    {
        if (object_ != nullptr) {
            RefHandleDetail::Base(object_)->IncStrongRef(this);
        }
    }
    // Takes the new reference before dropping the old one, so that assigning
    // a handle to itself, or to an object kept alive only by the old one, is
    // safe.
    void Reset(T *object)
    {
        if (object != nullptr) {
            RefHandleDetail::Base(object)->IncStrongRef(this);
        }
        T *old = object_;
        object_ = object;
        if (old != nullptr) {
            RefHandleDetail::Base(old)->DecStrongRef(this);
        }
    }

    T *object_ = nullptr;
};

// Handles compare by their objects' addresses, also with plain pointers
// and null.
template <typename T, typename U> bool operator==(const sptr<T> &a, const sptr<U> &b) noexcept
{
    return a.GetRefPtr() == b.GetRefPtr();
}
template <typename T, typename U> bool operator!=(const sptr<T> &a, const sptr<U> &b) noexcept
{
    return a.GetRefPtr() != b.GetRefPtr();
}
// Orders handles by object address, for ordered containers.
template <typename T, typename U> bool operator<(const sptr<T> &a, const sptr<U> &b) noexcept
{
    return std::less<const void *>()(a.GetRefPtr(), b.GetRefPtr());
}
// Handles compare by their objects' addresses, also with plain pointers
// and null.
template <typename T, typename U> bool operator==(const sptr<T> &a, const U *b) noexcept
{
    return a.GetRefPtr() == b;
}
template <typename T, typename U> bool operator==(const U *a, const sptr<T> &b) noexcept
{
    return a == b.GetRefPtr();
}
template <typename T, typename U> bool operator!=(const sptr<T> &a, const U *b) noexcept
{
    return a.GetRefPtr() != b;
}
template <typename T, typename U> bool operator!=(const U *a, const sptr<T> &b) noexcept
{
    return a != b.GetRefPtr();
}
template <typename T> bool operator==(const sptr<T> &a, std::nullptr_t) noexcept
{
    return a.GetRefPtr() == nullptr;
}
template <typename T> bool operator==(std::nullptr_t, const sptr<T> &b) noexcept
{
    return b.GetRefPtr() == nullptr;
}
template <typename T> bool operator!=(const sptr<T> &a, std::nullptr_t) noexcept
{
    return a.GetRefPtr() != nullptr;
}
template <typename T> bool operator!=(std::nullptr_t, const sptr<T> &b) noexcept
{
    return b.GetRefPtr() != nullptr;
}

// A new T owned by the returned handle.
template <typename T, typename... Args> sptr<T> MakeSptr(Args &&...args)
{
    return sptr<T>(new T(std::forward<Args>(args)...));
}

// Weak handle: does not keep an object of normal lifetime alive, and reads
// as null once the object is gone. Copies share one WeakRefCounter; like
// sptr, every handle registers its weak reference under its own address.
template <typename T> class wptr {
public:
    // A null handle, or a weak reference to object, to a strong handle's
    // object or to the other weak handle's object.
    wptr() noexcept = default;
    wptr(std::nullptr_t) noexcept {}
    wptr(T *object) { Attach(object); }
    template <typename O, typename = RefHandleDetail::EnableIfConvertible<O, T>> wptr(const sptr<O> &other)
    {
        Attach(other.GetRefPtr());
    }
    wptr(const wptr &other) { Share(other.refs_, other.object_); }
    wptr(wptr &&other) noexcept
    {
        Share(other.refs_, other.object_);
        other.Clear();
    }
    // Converting a handle to a gone object gives a null handle: the address
    // of a base class cannot be computed from a dead object.
    template <typename O, typename = RefHandleDetail::EnableIfConvertible<O, T>> wptr(const wptr<O> &other)
    {
        O *object = other.GetRefPtr();
        if (object != nullptr) {
            Share(other.refs_, object);
        }
    }
    // Lets go of the object.
    ~wptr() { Clear(); }

    // Refers to another handle's object, to object, or to nothing.
    wptr &operator=(const wptr &other)
    {
        Reset(other.refs_, other.object_);
        return *this;
    }
    wptr &operator=(wptr &&other) noexcept
    {
        if (this != &other) {
            Reset(other.refs_, other.object_);
            other.Clear();
        }
        return *this;
    }
    template <typename O, typename = RefHandleDetail::EnableIfConvertible<O, T>>
    wptr &operator=(const wptr<O> &other)
    {
        wptr converted(other);
        return *this = converted;
    }
    wptr &operator=(T *object)
    {
        wptr fresh(object);
        return *this = fresh;
    }
    template <typename O, typename = RefHandleDetail::EnableIfConvertible<O, T>>
    wptr &operator=(const sptr<O> &other)
    {
        return *this = other.GetRefPtr();
    }
    wptr &operator=(std::nullptr_t) noexcept
    {
        Clear();
        return *this;
    }

    // Lets go of the object (which may delete one of extended lifetime); the
    // handle becomes null.
    void Clear()
    {
        if (refs_ != nullptr) {
            WeakRefCounter *old = refs_;
            refs_ = nullptr;
            object_ = nullptr;
            old->DecWeakRefCount(this);
        }
    }

    // The object, or null once it is gone. Not safe against another thread
    // dropping the last strong reference at the same time: use Promote().
    T *GetRefPtr() const { return refs_ != nullptr && refs_->GetRefPtr() != nullptr ? object_ : nullptr; }

    // A strong handle to the object, or null when it is gone: promotion fails
    // once the last strong reference went, even if that happens concurrently.
    sptr<T> Promote() const
    {
        if (refs_ == nullptr || !refs_->AttemptIncStrongRef(this)) {
            return nullptr;
        }
        // The strong reference just taken keeps the object alive, so its
        // record can be read safely. It is null only for an object destroyed
        // without ever having had a strong reference; the reference then
        // stays on the orphaned counter, which this record still frees.
        if (refs_->GetRefPtr() == nullptr) {
            return nullptr;
        }
        sptr<T> strong(object_);
        RefHandleDetail::Base(object_)->DecStrongRef(this);
        return strong;
    }

    // The weak handles sharing this handle's record.
    int GetWeakRefCount() const { return refs_ != nullptr ? refs_->GetWeakRefCount() : 0; }

private:
    template <typename O> friend class wptr;

    void Attach(T *object)
    {
        if (object == nullptr) {
            return;
        }
        WeakRefCounter *refs = RefHandleDetail::Base(object)->CreateWeakRef(
            const_cast<void *>(static_cast<const void *>(object)));
        Share(refs, object);
    }
    void Share(WeakRefCounter *refs, T *object)
    {
        if (refs != nullptr) {
            refs->IncWeakRefCount(this);
            refs_ = refs;
            object_ = object;
        }
    }
    // Registers with the new record before leaving the old one: leaving the
    // last weak reference of an object of extended lifetime deletes it.
    void Reset(WeakRefCounter *refs, T *object)
    {
        if (refs != nullptr) {
            refs->IncWeakRefCount(this);
        }
        WeakRefCounter *old = refs_;
        refs_ = refs;
        object_ = refs != nullptr ? object : nullptr;
        if (old != nullptr) {
            old->DecWeakRefCount(this);
        }
    }

    WeakRefCounter *refs_ = nullptr;
    T *object_ = nullptr;
};

// Weak handles compare by GetRefPtr(): null once the object is gone.
template <typename T, typename U> bool operator==(const wptr<T> &a, const wptr<U> &b)
{
    return a.GetRefPtr() == b.GetRefPtr();
}
template <typename T, typename U> bool operator!=(const wptr<T> &a, const wptr<U> &b)
{
    return a.GetRefPtr() != b.GetRefPtr();
}
template <typename T, typename U> bool operator==(const wptr<T> &a, const U *b)
{
    return a.GetRefPtr() == b;
}
template <typename T, typename U> bool operator!=(const wptr<T> &a, const U *b)
{
    return a.GetRefPtr() != b;
}
template <typename T> bool operator==(const wptr<T> &a, std::nullptr_t)
{
    return a.GetRefPtr() == nullptr;
}
template <typename T> bool operator!=(const wptr<T> &a, std::nullptr_t)
{
    return a.GetRefPtr() != nullptr;
}

} // namespace ZETO

#endif
