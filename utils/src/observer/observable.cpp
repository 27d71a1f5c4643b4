#include <uvofyrofw/observer.h>

namespace ZETO {

ObserverArg::~ObserverArg() = default;

Observer::~Observer() = default;

void Observable::AddObserver(const std::shared_ptr<Observer> &o)
{
    if (o == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    observers_.insert(o);
}

void Observable::RemoveObserver(const std::shared_ptr<Observer> &o)
{
    std::lock_guard<std::mutex> lock(mutex_);
    observers_.erase(o);
}

void Observable::RemoveAllObservers()
{
    std::lock_guard<std::mutex> lock(mutex_);
    observers_.clear();
}

int Observable::GetObserversCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(observers_.size());
}

void Observable::NotifyObservers()
{
    NotifyObservers(nullptr);
}

void Observable::NotifyObservers(const ObserverArg *arg)
{
    std::set<std::shared_ptr<Observer>> snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Read and cleared in one step: a change marked meanwhile by another
        // thread is either part of this notification or left for the next.
        if (!changed_.exchange(false)) {
            return;
        }
        snapshot = observers_;
    }
    // The snapshot keeps each observer alive until every one was called.
    for (const auto &observer : snapshot) {
        observer->OnObservableChanged(this, arg);
    }
}

void Observable::SetChanged()
{
    changed_.store(true);
}

void Observable::ClearChanged()
{
    changed_.store(false);
}

bool Observable::HasChanged()
{
    return changed_.load();
}

} // namespace ZETO
