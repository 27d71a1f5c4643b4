// Notification once per change, on a snapshot of the observers.
#include <uvofyrofw/observer.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using ZETO::Observable;
using ZETO::Observer;
using ZETO::ObserverArg;

// Records the count and the last arguments before running the hook, so a test's onCall sees this
// call already counted; CallbackMayMarkANewChange relies on that. The pointers are stored for
// comparing addresses, not for use after the call.
class Recorder : public Observer {
public:
    void OnObservableChanged(const Observable *observable, const ObserverArg *arg) override
    {
        ++calls;
        lastObservable = observable;
        lastArg = arg;
        // Calling an empty std::function throws, and most tests here set no hook.
        if (onCall) {
            onCall();
        }
    }
    int calls = 0;
    const Observable *lastObservable = nullptr;
    const ObserverArg *lastArg = nullptr;
    std::function<void()> onCall;
};

struct Reason : ObserverArg {
    int code = 3;
};

// gtest builds a new fixture for each test, so call counts start at zero and no registration
// carries over.
class ObservableTest : public ::testing::Test {
protected:
    Observable subject_;
    std::shared_ptr<Recorder> a_ = std::make_shared<Recorder>();
    std::shared_ptr<Recorder> b_ = std::make_shared<Recorder>();
};

// The changed flag gates delivery: without it NotifyObservers calls nobody, and a notification
// uses it up. The call counts go 0, 1, 1, 1, 2.
TEST_F(ObservableTest, OncePerChange)
{
    subject_.AddObserver(a_);
    subject_.AddObserver(b_);
    subject_.NotifyObservers();
    EXPECT_EQ(a_->calls, 0);

    subject_.SetChanged();
    EXPECT_TRUE(subject_.HasChanged());
    Reason reason;
    subject_.NotifyObservers(&reason);
    EXPECT_FALSE(subject_.HasChanged());
    EXPECT_EQ(a_->calls, 1);
    EXPECT_EQ(b_->calls, 1);
    EXPECT_EQ(a_->lastObservable, &subject_);
    EXPECT_EQ(a_->lastArg, &reason);

    subject_.NotifyObservers();
    EXPECT_EQ(a_->calls, 1);

    subject_.SetChanged();
    // Clearing withdraws the mark before it was delivered, so the count stays at 1.
    subject_.ClearChanged();
    subject_.NotifyObservers();
    EXPECT_EQ(a_->calls, 1);

    subject_.SetChanged();
    subject_.NotifyObservers();
    EXPECT_EQ(a_->calls, 2);
    // Notifying without an argument delivers null, which replaces the address of reason kept from
    // the earlier call.
    EXPECT_EQ(a_->lastArg, nullptr);
}

TEST_F(ObservableTest, RegistrationByAddress)
{
    subject_.AddObserver(a_);
    // The same pointer again and a null pointer are both ignored, so three calls leave one
    // observer.
    subject_.AddObserver(a_);
    subject_.AddObserver(nullptr);
    EXPECT_EQ(subject_.GetObserversCount(), 1);
    subject_.AddObserver(b_);
    EXPECT_EQ(subject_.GetObserversCount(), 2);
    subject_.RemoveObserver(a_);
    // Removing an absent observer or null changes nothing: the count drops from 2 to 1 once.
    subject_.RemoveObserver(a_);
    subject_.RemoveObserver(nullptr);
    EXPECT_EQ(subject_.GetObserversCount(), 1);
    subject_.RemoveAllObservers();
    EXPECT_EQ(subject_.GetObserversCount(), 0);
    subject_.SetChanged();
    subject_.NotifyObservers();
    EXPECT_EQ(b_->calls, 0);
}

TEST_F(ObservableTest, CalledInAscendingAddressOrder)
{
    std::vector<std::shared_ptr<Recorder>> observers;
    std::vector<const Observer *> order;
    for (int i = 0; i < 8; ++i) {
        observers.push_back(std::make_shared<Recorder>());
        Recorder *self = observers.back().get();
        // Captures the raw pointer because a shared_ptr to the recorder inside its own hook would
        // form a cycle and leak it. The vector keeps the recorders alive meanwhile.
        self->onCall = [&order, self] { order.push_back(self); };
        subject_.AddObserver(observers.back());
    }
    subject_.SetChanged();
    subject_.NotifyObservers();
    // Checks that all eight were called before comparing neighbours; with fewer entries the loop
    // would pass on too little.
    ASSERT_EQ(order.size(), 8u);
    for (size_t i = 1; i < order.size(); ++i) {
        EXPECT_LT(order[i - 1], order[i]);
    }
}

TEST_F(ObservableTest, ObserverRemovingItselfIsCalledThisTimeOnly)
{
    // The hook changes the registration while NotifyObservers is still running, which works only
    // if the calls go over a copy of the list.
    a_->onCall = [this] { subject_.RemoveObserver(a_); };
    subject_.AddObserver(a_);
    subject_.AddObserver(b_);
    subject_.SetChanged();
    subject_.NotifyObservers();
    EXPECT_EQ(a_->calls, 1);
    EXPECT_EQ(b_->calls, 1);
    EXPECT_EQ(subject_.GetObserversCount(), 1);
    subject_.SetChanged();
    subject_.NotifyObservers();
    EXPECT_EQ(a_->calls, 1);
    EXPECT_EQ(b_->calls, 2);
}

TEST_F(ObservableTest, ObserverAddedDuringANotificationWaitsForTheNext)
{
    // In the second round the hook adds b_ again, but it is already registered, so it still gets
    // one call.
    a_->onCall = [this] { subject_.AddObserver(b_); };
    subject_.AddObserver(a_);
    subject_.SetChanged();
    subject_.NotifyObservers();
    EXPECT_EQ(b_->calls, 0);
    EXPECT_EQ(subject_.GetObserversCount(), 2);
    subject_.SetChanged();
    subject_.NotifyObservers();
    EXPECT_EQ(b_->calls, 1);
}

TEST_F(ObservableTest, SnapshotKeepsARemovedObserverAlive)
{
    int bCalls = 0;
    // Counts outside the recorder, since b_ is null by the time of the check and b_->calls could
    // not be read.
    b_->onCall = [&bCalls] { ++bCalls; };
    std::weak_ptr<Recorder> watch = b_;
    // Whichever runs first, b_ was registered when the snapshot was taken and
    // is called although a_ drops every other reference to it.
    a_->onCall = [this] {
        subject_.RemoveAllObservers();
        b_.reset();
    };
    subject_.AddObserver(a_);
    subject_.AddObserver(b_);
    subject_.SetChanged();
    subject_.NotifyObservers();
    EXPECT_EQ(bCalls, 1);
    // The snapshot held the last reference.
    EXPECT_TRUE(watch.expired());
}

// The flag has to be cleared before the callbacks run; clearing it afterwards would wipe out the
// change marked inside the hook.
TEST_F(ObservableTest, CallbackMayMarkANewChange)
{
    a_->onCall = [this] {
        // Marks on the first call only, so the second notification ends with the flag clear.
        if (a_->calls == 1) {
            subject_.SetChanged();
        }
    };
    subject_.AddObserver(a_);
    subject_.SetChanged();
    subject_.NotifyObservers();
    EXPECT_TRUE(subject_.HasChanged());
    subject_.NotifyObservers();
    EXPECT_EQ(a_->calls, 2);
    EXPECT_FALSE(subject_.HasChanged());
}

} // namespace
