// Registration, changes and notifications from several threads at once.
#include <uvofyrofw/observer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using ZETO::Observable;
using ZETO::Observer;
using ZETO::ObserverArg;

class Counter : public Observer {
public:
    void OnObservableChanged(const Observable *, const ObserverArg *) override { calls.fetch_add(1); }
    std::atomic<int> calls{0};
};

TEST(ObservableConcurrencyTest, RegistrationRacesNotification)
{
    constexpr int ROUNDS = 20000;
    Observable subject;
    auto resident = std::make_shared<Counter>();
    subject.AddObserver(resident);
    std::atomic<int> marked{0};

    std::vector<std::thread> threads;
    // Two threads add and remove observers of their own.
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&subject] {
            for (int i = 0; i < ROUNDS; ++i) {
                auto transient = std::make_shared<Counter>();
                subject.AddObserver(transient);
                subject.RemoveObserver(transient);
            }
        });
    }
    // One marks changes, one notifies.
    threads.emplace_back([&] {
        for (int i = 0; i < ROUNDS; ++i) {
            subject.SetChanged();
            marked.fetch_add(1);
            (void)subject.HasChanged();
        }
    });
    threads.emplace_back([&subject] {
        for (int i = 0; i < ROUNDS; ++i) {
            subject.NotifyObservers();
            (void)subject.GetObserversCount();
        }
    });
    for (auto &thread : threads) {
        thread.join();
    }
    subject.NotifyObservers();
    // Never more notifications than changes; the last change is not lost.
    EXPECT_GE(resident->calls.load(), 1);
    EXPECT_LE(resident->calls.load(), marked.load());
    EXPECT_FALSE(subject.HasChanged());
    EXPECT_EQ(subject.GetObserversCount(), 1);
}

} // namespace
