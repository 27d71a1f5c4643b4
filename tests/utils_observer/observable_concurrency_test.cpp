// Registration, changes and notifications from several threads at once.
#include <uvofyrofw/observer.h>

#include "sequence_seeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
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

// One notification: its argument records who it called, in order.
struct Round : ObserverArg {
    std::vector<const Observer *> called;
};

// An observer whose callback re-enters the subject: it removes itself, adds
// its sibling back, marks a change or notifies again (one level deep).
class Busy : public Observer, public std::enable_shared_from_this<Busy> {
public:
    Busy(Observable &subject, uint64_t seed) : subject_(subject), rng_(seed) {}
    ~Busy() override { alive_.store(false); }
    void OnObservableChanged(const Observable *, const ObserverArg *arg) override
    {
        if (!alive_.load()) {
            wrong.fetch_add(1);
        }
        total.fetch_add(1);
        if (arg != nullptr) {
            static_cast<Round *>(const_cast<ObserverArg *>(arg))->called.push_back(this);
        }
        switch (Draw()) {
        case 0:
            subject_.RemoveObserver(shared_from_this());
            break;
        case 1:
            subject_.AddObserver(sibling.lock());
            break;
        case 2:
            subject_.SetChanged();
            break;
        case 3:
            if (!nested) {
                nested = true;
                subject_.NotifyObservers();
                nested = false;
            }
            break;
        default:
            break;
        }
    }
    std::weak_ptr<Observer> sibling;
    static std::atomic<int> wrong; // calls of a destroyed observer
    static std::atomic<long> total;

private:
    // Its own dice, shared by the threads that notify it; not held while
    // the callback acts, which may call it again.
    uint64_t Draw()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return rng_.Below(8);
    }

    Observable &subject_;
    std::mutex mutex_;
    SequenceRandom rng_;
    std::atomic<bool> alive_{true};
    static thread_local bool nested;
};

std::atomic<int> Busy::wrong{0};
std::atomic<long> Busy::total{0};
thread_local bool Busy::nested = false;

// Threads drive random sequences on one subject, each with observers of its
// own that it registers, drops (perhaps the last reference, while another
// thread's notification holds it) and renews. Every notification calls each
// observer at most once, in ascending address order, and never one that is
// gone; nothing stays alive once it is unregistered and dropped.
TEST(ObservableConcurrencyTest, RandomSequencesFromSeveralThreads)
{
    constexpr int kThreads = 4;
    constexpr int kSlots = 4;
    constexpr int kSteps = 3000;
    Observable subject;
    std::atomic<int> disordered{0};
    std::vector<std::weak_ptr<Busy>> everyone[kThreads];
    auto drive = [&](int t, uint64_t seed) {
        SequenceRandom rng(seed);
        std::shared_ptr<Busy> held[kSlots];
        auto renew = [&](int slot) {
            held[slot] = std::make_shared<Busy>(subject, seed * 31 + slot);
            everyone[t].push_back(held[slot]);
        };
        for (int slot = 0; slot < kSlots; ++slot) {
            renew(slot);
        }
        for (int slot = 0; slot < kSlots; ++slot) {
            held[slot]->sibling = held[(slot + 1) % kSlots];
        }
        for (int step = 0; step < kSteps; ++step) {
            const int slot = static_cast<int>(rng.Below(kSlots));
            switch (rng.Below(8)) {
            case 0:
            case 1:
                subject.AddObserver(held[slot]);
                break;
            case 2:
                subject.RemoveObserver(held[slot]);
                break;
            case 3:
                subject.SetChanged();
                break;
            case 4: {
                Round round;
                subject.NotifyObservers(&round);
                if (!std::is_sorted(round.called.begin(), round.called.end()) ||
                    std::adjacent_find(round.called.begin(), round.called.end()) != round.called.end()) {
                    disordered.fetch_add(1);
                }
                break;
            }
            case 5:
                held[slot] = nullptr;
                break;
            case 6:
                if (held[slot] == nullptr) {
                    renew(slot);
                    held[slot]->sibling = held[(slot + 1) % kSlots];
                }
                break;
            default:
                (void)subject.GetObserversCount();
                (void)subject.HasChanged();
                break;
            }
        }
    };
    RunSequenceSeeds(
        "observable threads", 3,
        [&](uint64_t seed) {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back(drive, t, seed * kThreads + t);
            }
            for (std::thread &thread : threads) {
                thread.join();
            }
            subject.RemoveAllObservers();
            EXPECT_EQ(subject.GetObserversCount(), 0);
            for (auto &observers : everyone) {
                for (const std::weak_ptr<Busy> &observer : observers) {
                    EXPECT_TRUE(observer.expired())
                        << "seed " << seed << ": an observer outlived its references";
                }
                observers.clear();
            }
        },
        [] {
            return std::to_string(kThreads) + " threads, " + std::to_string(Busy::total.load()) +
                   " observer calls";
        });
    EXPECT_EQ(Busy::wrong.load(), 0) << "observers called after their destruction";
    EXPECT_EQ(disordered.load(), 0) << "notifications that called someone twice or out of order";
}

} // namespace
