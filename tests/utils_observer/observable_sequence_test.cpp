// Random sequences of an observable's operations on one thread, with
// observers whose callbacks add and remove observers (themselves or
// others), mark changes, empty the set and drop the last outside reference
// to observers, checked after each step against a model: who is registered,
// whether a change is pending, who each notification calls (those registered
// when it began, once each, in ascending address order) and which observers
// are still alive. UVO_SEQUENCE_SEEDS / UVO_SEQUENCE_FIRST_SEED choose the
// seeds.
#include <uvofyrofw/observer.h>

#include "sequence_seeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

using ZETO::Observable;
using ZETO::Observer;
using ZETO::ObserverArg;

// Applies each random step twice, to the real Observable and to a few plain fields that mirror it,
// and compares the two after the step. RunSeed draws the steps. Notify predicts the calls and lets
// the probes record the real ones in calls_, while the probes' actions go through the same Add and
// Remove as direct steps, so changes made in the middle of a notification reach the model too. One
// fixture, and so one subject_, serves all seeds, which is why each seed has to end with
// everything emptied.
constexpr uint64_t kQuickSeeds = 300;
constexpr int kSteps = 200;
constexpr int kSlots = 6;

class Probe : public Observer {
public:
    explicit Probe(std::vector<const Probe *> &calls) : calls_(calls) {}
    ~Probe() override { alive_ = false; }
    // The call is recorded before the action runs, so calls_ keeps the order in which callbacks
    // began, whatever the action then does to the set.
    void OnObservableChanged(const Observable *, const ObserverArg *arg) override
    {
        EXPECT_TRUE(alive_) << "a destroyed observer was called";
        EXPECT_EQ(arg, expectedArg) << "the notification's argument";
        calls_.push_back(this);
        if (action) {
            action();
        }
    }
    std::function<void()> action;
    const ObserverArg *expectedArg = nullptr;

private:
    std::vector<const Probe *> &calls_;
    bool alive_ = true;
};

class ObservableSequence : public ::testing::Test {
protected:
    void RunSeed(uint64_t seed);

    // The set as the model has it, in the order notifications call it.
    std::vector<const Probe *> Registered() const
    {
        std::vector<const Probe *> order(registered_.begin(), registered_.end());
        std::sort(order.begin(), order.end());
        return order;
    }

    // Goes through weak_ rather than held_, so it also finds an observer that only the set still
    // owns; null once the observer is gone.
    std::shared_ptr<Probe> Strong(int slot) const { return weak_[slot].lock(); }

    // What a callback of the observer in slot does; every action goes to the
    // subject and to the model alike.
    std::function<void()> RandomAction(int slot)
    {
        // Drawn when the action is made, not when it runs, so callbacks never consume random
        // numbers. It may equal slot. The actions capture slot numbers instead of pointers: they
        // keep no observer alive, and act on whichever observer the slot has at that moment.
        const int other = static_cast<int>(rng_->Below(kSlots));
        switch (rng_->Below(9)) {
        case 0:
            return [this, slot] { Remove(slot); };
        case 1:
            return [this, other] { Remove(other); };
        case 2:
            return [this, other] { Add(other); };
        case 3:
            return [this] {
                subject_.SetChanged();
                changed_ = true;
            };
        case 4:
            return [this, slot] { held_[slot] = nullptr; }; // perhaps the last reference outside the set
        case 5:
            return [this] {
                subject_.RemoveAllObservers();
                registered_.clear();
            };
        default:
            return nullptr;
        }
    }

    void Add(int slot)
    {
        std::shared_ptr<Probe> probe = Strong(slot);
        subject_.AddObserver(probe);
        if (probe != nullptr) {
            registered_.insert(probe.get());
        }
    }

    void Remove(int slot)
    {
        // Holds the observer until its address has left registered_, even if the subject drops the
        // last other reference. For an expired slot this is null, which Add never inserts, so the
        // erase does nothing.
        std::shared_ptr<Probe> probe = Strong(slot);
        subject_.RemoveObserver(probe);
        registered_.erase(probe.get());
    }

    // Call this only when the slot's previous observer is gone: overwriting weak_ while the set
    // still owned it would leave the model unable to reach it.
    void Renew(int slot)
    {
        auto probe = std::make_shared<Probe>(calls_);
        probe->action = RandomAction(slot);
        held_[slot] = probe;
        weak_[slot] = probe;
    }

    void Notify()
    {
        // Taken before the call, because callbacks change registered_ while the notification runs.
        const std::vector<const Probe *> expected = changed_ ? Registered() : std::vector<const Probe *>();
        // Cleared before the call, not after it: a callback may mark a new change, and that one
        // has to be still pending afterwards.
        changed_ = false;
        struct Arg : ObserverArg {
        } arg;
        const bool withArg = rng_->Chance(50);
        // Set anew on every notification, since arg dies when this method returns and would leave
        // the probes with a stale address.
        for (int slot = 0; slot < kSlots; ++slot) {
            if (std::shared_ptr<Probe> probe = Strong(slot)) {
                probe->expectedArg = withArg ? &arg : nullptr;
            }
        }
        calls_.clear();
        if (withArg) {
            subject_.NotifyObservers(&arg);
        } else {
            subject_.NotifyObservers();
        }
        EXPECT_EQ(calls_, expected) << "seed " << seed_ << " step " << step_
                                    << ": who was called, in which order";
    }

    void Check()
    {
        EXPECT_EQ(subject_.GetObserversCount(), static_cast<int>(registered_.size()))
            << "seed " << seed_ << " step " << step_;
        EXPECT_EQ(subject_.HasChanged(), changed_) << "seed " << seed_ << " step " << step_;
        for (int slot = 0; slot < kSlots; ++slot) {
            // The temporary reference ends with this statement, so it does not prolong the life
            // being checked; the raw pointer serves only as a key for the lookup.
            const Probe *probe = Strong(slot).get();
            // Alive while held here or registered; gone once neither.
            const bool shouldLive =
                held_[slot] != nullptr || (probe != nullptr && registered_.count(probe) != 0);
            EXPECT_EQ(!weak_[slot].expired(), shouldLive)
                << "seed " << seed_ << " step " << step_ << " slot " << slot;
        }
    }

    // Points to a local of RunSeed and is valid only while that runs.
    SequenceRandom *rng_ = nullptr;
    uint64_t seed_ = 0;
    int step_ = 0;
    Observable subject_;
    std::set<const Probe *> registered_;
    bool changed_ = false;
    std::shared_ptr<Probe> held_[kSlots];
    std::weak_ptr<Probe> weak_[kSlots];
    std::vector<const Probe *> calls_;
    size_t notified_ = 0;
};

void ObservableSequence::RunSeed(uint64_t seed)
{
    SequenceRandom rng(seed);
    rng_ = &rng;
    seed_ = seed;
    for (int slot = 0; slot < kSlots; ++slot) {
        Renew(slot);
    }
    for (step_ = 0; step_ < kSteps && !HasFailure(); ++step_) {
        const int slot = static_cast<int>(rng.Below(kSlots));
        switch (rng.Below(10)) {
        case 0:
        case 1:
            Add(slot);
            break;
        case 2:
            Remove(slot);
            break;
        case 3:
            if (rng.Chance(20)) {
                subject_.RemoveAllObservers();
                registered_.clear();
            }
            break;
        case 4:
            subject_.SetChanged();
            changed_ = true;
            break;
        case 5:
            if (rng.Chance(30)) {
                subject_.ClearChanged();
                changed_ = false;
            }
            break;
        case 6:
        case 7:
            // Counted before Notify, which resets changed_ and whose callbacks may alter
            // registered_.
            notified_ += changed_ ? registered_.size() : 0;
            Notify();
            break;
        case 8:
            held_[slot] = nullptr;
            break;
        default:
            // An observer that is dropped from held_ but still registered is not expired; it gets
            // a new action and keeps its slot.
            if (weak_[slot].expired()) {
                Renew(slot);
            } else if (std::shared_ptr<Probe> probe = Strong(slot)) {
                probe->action = RandomAction(slot);
            }
            break;
        }
        Check();
    }
    // The set must let go first; after that held_ has the last references, and clearing a slot has
    // to destroy its observer.
    subject_.RemoveAllObservers();
    registered_.clear();
    for (int slot = 0; slot < kSlots; ++slot) {
        held_[slot] = nullptr;
        EXPECT_TRUE(weak_[slot].expired()) << "seed " << seed << ": an observer outlived every reference";
    }
    subject_.ClearChanged();
    changed_ = false;
}

TEST_F(ObservableSequence, RandomStepsAgreeWithTheModel)
{
    RunSequenceSeeds(
        "observable sequences", kQuickSeeds, [this](uint64_t seed) { RunSeed(seed); },
        [this] { return std::to_string(notified_) + " observer calls"; });
}

} // namespace
