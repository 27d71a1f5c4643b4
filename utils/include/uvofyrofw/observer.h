// The observer pattern: an Observable keeps a set of observers and a
// "changed" flag; NotifyObservers tells every observer once per change.
// Registration and notification may come from different threads. Observers
// are called on a snapshot of the set with no lock held, so a callback may
// add or remove observers or mark a new change.
#ifndef UVOFYROFW_OBSERVER_H
#define UVOFYROFW_OBSERVER_H

#include <uvofyrofw/export.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

namespace ZETO {

class Observable;

// An argument of the caller's own type, passed to the observers by pointer
// and never inspected.
class UVO_EXPORT ObserverArg {
public:
    virtual ~ObserverArg();
};

// Told of the changes of the observables it is registered with.
class UVO_EXPORT Observer {
public:
    virtual ~Observer();
    // Called by NotifyObservers, with its argument (which may be null).
    virtual void OnObservableChanged(const Observable *observable, const ObserverArg *arg) = 0;
};

// A set of observers and a changed flag.
class UVO_EXPORT Observable {
public:
    // Registers o once (by address); an empty pointer is ignored.
    void AddObserver(const std::shared_ptr<Observer> &o);
    // Unregisters o, or every observer; the number registered.
    void RemoveObserver(const std::shared_ptr<Observer> &o);
    void RemoveAllObservers();
    int GetObserversCount();

    // Without a change since the last notification, nobody is notified.
    void NotifyObservers();
    void NotifyObservers(const ObserverArg *arg);

    // The changed flag: set, cleared (also by each notification) and read.
    void SetChanged();
    void ClearChanged();
    bool HasChanged();

private:
    // Ordered by the observers' addresses.
    std::set<std::shared_ptr<Observer>> observers_;
    std::mutex mutex_;
    // Atomic: set and cleared without the mutex while a notification reads
    // and clears it under the mutex on another thread.
    std::atomic<bool> changed_{false};
};

} // namespace ZETO

#endif
