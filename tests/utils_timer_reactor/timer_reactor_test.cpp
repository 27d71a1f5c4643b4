// The event reactor, its demultiplexer and timer handlers, driven from the
// test's own thread: registration with epoll, dispatch, timer arming and
// cancelling. Waits are bounded; no assertion depends on scheduling.
#include "bounded_wait.h"
#include "event_fds.h"

#include <uvofyrofw/timer_reactor.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <vector>

namespace {

using namespace ZETO::Utils;
using namespace std::chrono_literals;

constexpr auto kBound = kWaitBound;

// Serves both directions: reactor interest to epoll events, and epoll events back to reactor
// interest.
struct MappingCase {
    uint32_t from;
    uint32_t to;
};

class InterestToEpoll : public testing::TestWithParam<MappingCase> {};

TEST_P(InterestToEpoll, Maps)
{
    EXPECT_EQ(EventDemultiplexer::Reactor2Epoll(GetParam().from), GetParam().to);
}

// INTEREST_READ becomes EPOLLIN | EPOLLPRI, that is 1 + 2 = 3. The value 2 and the value with all
// bits set share one result, so the mapping does not go bit by bit.
INSTANTIATE_TEST_SUITE_P(Values, InterestToEpoll,
                         testing::Values(MappingCase{INTEREST_NONE, 0}, MappingCase{INTEREST_READ, 3},
                                         MappingCase{2, 65547}, MappingCase{0xFFFFFFFF, 65547}));

class EpollToInterest : public testing::TestWithParam<MappingCase> {};

TEST_P(EpollToInterest, Maps)
{
    EXPECT_EQ(EventDemultiplexer::Epoll2Reactor(GetParam().from), GetParam().to);
}

// Each of the three readable conditions is enough alone. Output, hang-up and error together still
// give no interest, so a handler is not called for them.
INSTANTIATE_TEST_SUITE_P(Values, EpollToInterest,
                         testing::Values(MappingCase{EPOLLIN, INTEREST_READ},
                                         MappingCase{EPOLLPRI, INTEREST_READ},
                                         MappingCase{EPOLLRDHUP, INTEREST_READ},
                                         MappingCase{EPOLLOUT | EPOLLHUP | EPOLLERR, INTEREST_NONE},
                                         MappingCase{0, INTEREST_NONE}));

TEST(EventHandlerTest, ReadCallbackRunsOnlyForReadableEvents)
{
    // HandleEvents uses neither the descriptor nor the reactor, so -1 and null will do here.
    EventHandler handler(-1, nullptr);
    int calls = 0;
    // No action is set yet. The handler has to check for that, because calling an empty
    // std::function throws.
    handler.HandleEvents(EPOLLIN);
    handler.SetReadAction([&] { ++calls; });
    handler.HandleEvents(EPOLLOUT | EPOLLHUP);
    EXPECT_EQ(calls, 0);
    // A hang-up beside EPOLLIN does not suppress the read, and the two flags together still make
    // one call.
    handler.HandleEvents(EPOLLIN | EPOLLHUP);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(handler.EnableRead(), TIMER_OK) << "nothing to register without a reactor";
    EXPECT_EQ(handler.GetInterest(), INTEREST_READ);
    EXPECT_EQ(handler.DisableAll(), TIMER_OK);
    EXPECT_EQ(handler.GetInterest(), INTEREST_NONE);
}

// The handlers have no reactor, so changing their interest registers nothing. Each test passes the
// change to the demultiplexer itself and sees the result of that one step.
class DemultiplexerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(demultiplexer_.StartUp(), TIMER_OK); }

    // The action counts but does not read the descriptor. Epoll is level-triggered here, so a
    // signalled descriptor is reported again by each later Polling, which several tests rely on.
    // The counter is held by reference and must outlive the handler.
    std::shared_ptr<EventHandler> Counting(int fd, int &calls)
    {
        auto handler = std::make_shared<EventHandler>(fd, nullptr);
        handler->SetReadAction([&calls] { ++calls; });
        return handler;
    }
    uint32_t Watch(const std::shared_ptr<EventHandler> &handler)
    {
        // The interest has to be set first, since UpdateEventHandler reads it to choose between
        // adding and removing.
        handler->EnableRead(); // no reactor: sets the interest only
        return demultiplexer_.UpdateEventHandler(handler.get());
    }
    // Takes a raw pointer so that a test can remove a handler whose last owner is the
    // demultiplexer's map. The handler may be destroyed by this call, so the pointer must not be
    // used afterwards unless someone else owns it.
    uint32_t Unwatch(EventHandler *handler)
    {
        handler->DisableAll();
        return demultiplexer_.UpdateEventHandler(handler);
    }

    EventDemultiplexer demultiplexer_;
};

TEST_F(DemultiplexerTest, RegistersKeepsAliveAndRemovesHandlers)
{
    EventFd fd;
    int calls = 0;
    auto handler = Counting(fd.Fd(), calls);
    EventHandler *raw = handler.get();
    std::weak_ptr<EventHandler> watch = handler;
    ASSERT_EQ(Watch(handler), TIMER_OK);
    EXPECT_EQ(EpollEventsOf(fd.Fd()), EPOLLIN | EPOLLPRI);
    // From here the map is the only owner, and raw stays valid just until Unwatch.
    handler.reset();
    EXPECT_FALSE(watch.expired()) << "the map keeps a registered handler";

    // Nothing is signalled yet, so a wait of 0 ms returns without a call.
    demultiplexer_.Polling(0);
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(fd.Signal());
    demultiplexer_.Polling(1000);
    EXPECT_EQ(calls, 1);

    EXPECT_EQ(demultiplexer_.UpdateEventHandler(raw), TIMER_OK) << "re-registered in place";
    EXPECT_EQ(Unwatch(raw), TIMER_OK);
    // Removal released the last reference. The -1 on the next line means that epoll no longer
    // knows the descriptor either.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(EpollEventsOf(fd.Fd()), -1);
}

TEST_F(DemultiplexerTest, RefusesNullUnownedAndCompetingHandlers)
{
    EXPECT_EQ(demultiplexer_.UpdateEventHandler(nullptr), TIMER_ERR_INVALID);
    EventFd fd;
    EventHandler unowned(fd.Fd(), nullptr);
    // The demultiplexer takes shared ownership through the handler itself, which throws for an
    // object that no shared_ptr owns. Handlers must therefore be created with make_shared.
    EXPECT_THROW(demultiplexer_.UpdateEventHandler(&unowned), std::bad_weak_ptr);

    int firstCalls = 0;
    int secondCalls = 0;
    auto first = Counting(fd.Fd(), firstCalls);
    auto second = Counting(fd.Fd(), secondCalls);
    ASSERT_EQ(Watch(first), TIMER_OK);
    EXPECT_EQ(Watch(second), TIMER_ERR_FAILED);
    // The map is keyed by descriptor, so removing the second handler has to compare the handler as
    // well. Otherwise it would drop the first one's entry, and the signal below would reach
    // nobody.
    EXPECT_EQ(Unwatch(second.get()), TIMER_ERR_FAILED) << "the first registration stays";
    ASSERT_TRUE(fd.Signal());
    demultiplexer_.Polling(1000);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(Unwatch(first.get()), TIMER_OK);
}

TEST_F(DemultiplexerTest, AFailedEpollCallKeepsTheMapChange)
{
    EventFd fd;
    int calls = 0;
    auto handler = Counting(fd.Fd(), calls);
    demultiplexer_.CleanUp(); // no epoll instance: every epoll_ctl fails
    // The handler enters the map before epoll_ctl is tried and stays there when that fails. A
    // caller that sees TIMER_ERR_FAILED cannot conclude that the map is unchanged.
    EXPECT_EQ(Watch(handler), TIMER_ERR_FAILED);
    // A new instance starts with no descriptors, while the map still has the old entry. The two
    // now disagree, and the next calls show how that plays out.
    EXPECT_EQ(demultiplexer_.StartUp(), TIMER_OK);
    EXPECT_EQ(demultiplexer_.UpdateEventHandler(handler.get()), TIMER_ERR_FAILED)
        << "known to the map, so modified, which the new instance refuses";
    // This failing call is the one that repairs the mismatch: with the entry gone from the map,
    // the next Watch sends an add rather than a modify.
    EXPECT_EQ(Unwatch(handler.get()), TIMER_ERR_FAILED) << "deleted from the map, unknown to epoll";
    EXPECT_EQ(Watch(handler), TIMER_OK) << "added afresh";
    EXPECT_EQ(Unwatch(handler.get()), TIMER_OK);
}

TEST_F(DemultiplexerTest, AFullBufferDoublesTheNextWait)
{
    // More than 16, so that the event buffer has to grow twice before one wait can report every
    // ready descriptor.
    constexpr int kReady = 20;
    std::vector<std::unique_ptr<EventFd>> fds;
    std::vector<std::shared_ptr<EventHandler>> handlers;
    int calls = 0;
    for (int i = 0; i < kReady; ++i) {
        fds.push_back(std::make_unique<EventFd>());
        ASSERT_TRUE(fds.back()->Signal());
        handlers.push_back(Counting(fds.back()->Fd(), calls));
        ASSERT_EQ(Watch(handlers.back()), TIMER_OK);
    }
    // The first wait has room for 8 events and fills it, so the next has 16. That is filled too,
    // so the third has 32 and returns all 20. As 20 does not fill it, the fourth gives the same.
    // Events left out of a short wait are not lost, because the descriptors stay ready.
    for (int expected : {8, 16, 20, 20}) {
        calls = 0;
        demultiplexer_.Polling(1000);
        EXPECT_EQ(calls, expected);
    }
    for (const auto &handler : handlers) {
        EXPECT_EQ(Unwatch(handler.get()), TIMER_OK);
    }
}

TEST_F(DemultiplexerTest, CallbacksRemoveHandlersOfTheSameDispatch)
{
    EventFd a;
    EventFd b;
    int calls = 0;
    auto first = Counting(a.Fd(), calls);
    auto second = Counting(b.Fd(), calls);
    // Whichever runs first removes the other, which is not called any more.
    first->SetReadAction([&] {
        ++calls;
        Unwatch(second.get());
    });
    second->SetReadAction([&] {
        ++calls;
        Unwatch(first.get());
    });
    ASSERT_EQ(Watch(first), TIMER_OK);
    ASSERT_EQ(Watch(second), TIMER_OK);
    ASSERT_TRUE(a.Signal() && b.Signal());
    // Both events arrive in one wait. The removed handler's event is already in the buffer and has
    // to be skipped.
    demultiplexer_.Polling(1000);
    EXPECT_EQ(calls, 1);
    // The survivor's descriptor is still signalled, so it is called again without waiting. It then
    // tries to remove the other handler once more, which changes nothing.
    demultiplexer_.Polling(0);
    EXPECT_EQ(calls, 2) << "the survivor is still registered";
    // One of the two is already removed. Which one depends on the order epoll reported them in, so
    // neither result is checked.
    Unwatch(first.get());
    Unwatch(second.get());
}

// The reactor's timers are run here by polling a demultiplexer of the test's
// own: the reactor's loop is tested with its thread elsewhere.
class ReactorTimerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Taken before a test creates timers, so that each test can show that it closed as many as
        // it opened, whatever else the process has open.
        timerFdsBefore_ = OpenTimerFds();
        ASSERT_EQ(reactor_.SetUp(), TIMER_OK);
    }
    // Runs the reactor's loop on this thread until a callback switches it
    // off, or a watchdog timer does after kBound.
    void RunUntilSwitchedOff()
    {
        // The watchdog's callback refers to this local variable, so the timer is cancelled after
        // the loop, before a later run could call it.
        bool timedOut = false;
        int watchdog = -1;
        ASSERT_EQ(reactor_.ScheduleTimer(
                      [&](int) {
                          timedOut = true;
                          reactor_.SwitchOff();
                      },
                      std::chrono::duration_cast<std::chrono::milliseconds>(kBound).count(), watchdog, true),
                  TIMER_OK);
        // RunLoop needs both the switch and the loop-ready flag, and a finished run clears the
        // latter. SetUp is therefore called before each run, and may be called again with timers
        // already registered: those scheduled earlier by the test still fire.
        reactor_.SwitchOn();
        ASSERT_EQ(reactor_.SetUp(), TIMER_OK);
        reactor_.RunLoop(100);
        reactor_.CancelTimer(watchdog);
        EXPECT_FALSE(timedOut) << "nothing switched the loop off";
    }
    // fd is an output, while fired collects the descriptor that each expiry passes to its
    // callback. The vector is held by reference and must outlive the timer.
    uint32_t Schedule(uint32_t interval, bool once, int &fd, std::vector<int> &fired)
    {
        return reactor_.ScheduleTimer([&fired](int timerFd) { fired.push_back(timerFd); }, interval, fd,
                                      once);
    }

    size_t timerFdsBefore_ = 0;
    EventReactor reactor_;
};

TEST_F(ReactorTimerTest, ArmsAbsoluteFirstExpiryAndThePeriod)
{
    struct Case {
        uint32_t interval;
        bool once;
        timespec period;
    };
    // An interval in milliseconds is split into seconds and nanoseconds: 1500 gives 1 s and
    // 500000000 ns, and 2000 gives 2 s and no remainder. A one-shot timer has a zero period
    // whatever its interval is.
    for (const Case &c : {Case{1500, false, {1, 500000000}}, Case{1500, true, {0, 0}},
                          Case{100, false, {0, 100000000}}, Case{2000, false, {2, 0}}}) {
        int fd = -1;
        std::vector<int> fired;
        ASSERT_EQ(Schedule(c.interval, c.once, fd, fired), TIMER_OK);
        itimerspec setting = {};
        ASSERT_EQ(timerfd_gettime(fd, &setting), 0);
        EXPECT_EQ(setting.it_interval.tv_sec, c.period.tv_sec) << c.interval;
        EXPECT_EQ(setting.it_interval.tv_nsec, c.period.tv_nsec) << c.interval;
        // timerfd_gettime reports the time left, even for a timer armed with an absolute time. It
        // has to be above zero, or the timer would be disarmed or already expired, and at most the
        // interval: 100 ms allows up to 100000000 ns.
        const int64_t leftNs = setting.it_value.tv_sec * 1000000000LL + setting.it_value.tv_nsec;
        EXPECT_GT(leftNs, 0);
        // Widened before multiplying, because a 32-bit product would overflow from 4295 ms on.
        EXPECT_LE(leftNs, int64_t{c.interval} * 1000000);
        EXPECT_EQ(EpollEventsOf(fd), EPOLLIN | EPOLLPRI);
        reactor_.CancelTimer(fd);
    }
    EXPECT_EQ(OpenTimerFds(), timerFdsBefore_);
}

TEST_F(ReactorTimerTest, OneShotTimerFiresOnceWithItsDescriptor)
{
    int fd = -1;
    std::vector<int> fired;
    ASSERT_EQ(reactor_.ScheduleTimer(
                  [&](int timerFd) {
                      fired.push_back(timerFd);
                      reactor_.SwitchOff();
                  },
                  100, fd, true),
              TIMER_OK);
    ASSERT_GE(fd, 0);
    RunUntilSwitchedOff();
    EXPECT_EQ(fired, std::vector<int>{fd});
    EXPECT_FALSE(reactor_.IsLoopReady()) << "the loop clears loop ready when it ends";

    // Never again: a periodic timer ends the next run after 300 ms.
    int stopper = -1;
    int stops = 0;
    ASSERT_EQ(reactor_.ScheduleTimer(
                  [&](int) {
                      // The third expiry comes after about 300 ms, which is three times the
                      // one-shot interval. If that timer had been given a period, it would have
                      // added to fired by then.
                      if (++stops == 3) {
                          reactor_.SwitchOff();
                      }
                  },
                  100, stopper, false),
              TIMER_OK);
    RunUntilSwitchedOff();
    EXPECT_EQ(fired.size(), 1u);
    reactor_.CancelTimer(fd);
    reactor_.CancelTimer(stopper);
    EXPECT_EQ(OpenTimerFds(), timerFdsBefore_);
}

TEST_F(ReactorTimerTest, ZeroIntervalFiresAtOnceAndOnlyOnce)
{
    for (bool once : {true, false}) {
        int fd = -1;
        int calls = 0;
        // A timerfd set to an all-zero expiry is disarmed rather than fired. An interval of 0 must
        // therefore still reach the kernel as a nonzero time, here one that is already due. With
        // no period either, once=false behaves like once=true.
        ASSERT_EQ(reactor_.ScheduleTimer([&](int) { ++calls; }, 0, fd, once), TIMER_OK);
        itimerspec setting = {};
        ASSERT_EQ(timerfd_gettime(fd, &setting), 0);
        EXPECT_EQ(setting.it_interval.tv_sec + setting.it_interval.tv_nsec, 0) << "no period";
        int stopper = -1;
        // The stopper leaves 200 ms in which a repeated expiry would be counted.
        ASSERT_EQ(reactor_.ScheduleTimer([&](int) { reactor_.SwitchOff(); }, 200, stopper, true), TIMER_OK);
        RunUntilSwitchedOff();
        EXPECT_EQ(calls, 1) << "once=" << once;
        reactor_.CancelTimer(fd);
        reactor_.CancelTimer(stopper);
    }
}

TEST_F(ReactorTimerTest, CancelRemovesOnlyAKnownTimer)
{
    int fd = -1;
    std::vector<int> fired;
    ASSERT_EQ(Schedule(50, false, fd, fired), TIMER_OK);
    EXPECT_EQ(OpenTimerFds(), timerFdsBefore_ + 1);
    reactor_.CancelTimer(-1);
    // A number that no timer of this reactor has. It must be looked up among the known timers and
    // ignored, not handed on to close or epoll_ctl.
    reactor_.CancelTimer(fd + 1000);
    EXPECT_EQ(EpollEventsOf(fd), EPOLLIN | EPOLLPRI) << "unknown descriptors change nothing";
    EXPECT_EQ(OpenTimerFds(), timerFdsBefore_ + 1);
    reactor_.CancelTimer(fd);
    EXPECT_EQ(EpollEventsOf(fd), -1);
    EXPECT_EQ(OpenTimerFds(), timerFdsBefore_) << "the last owner closes the descriptor";
    // The timer is already forgotten, so a repeated cancel finds nothing and does no harm.
    reactor_.CancelTimer(fd);
}

TEST_F(ReactorTimerTest, CleanUpWithdrawsEveryTimerButKeepsThem)
{
    int first = -1;
    int second = -1;
    std::vector<int> fired;
    ASSERT_EQ(Schedule(50, false, first, fired), TIMER_OK);
    ASSERT_EQ(Schedule(0, true, second, fired), TIMER_OK);
    // Only the epoll registrations go. The reactor still owns both timers, so their descriptors
    // stay open, and each needs its own CancelTimer to be closed.
    reactor_.CleanUp();
    EXPECT_EQ(EpollEventsOf(first), -1);
    EXPECT_EQ(EpollEventsOf(second), -1);
    EXPECT_EQ(OpenTimerFds(), timerFdsBefore_ + 2);
    reactor_.CancelTimer(first);
    reactor_.CancelTimer(second);
    EXPECT_EQ(OpenTimerFds(), timerFdsBefore_) << "cancelled after the clean-up, and closed";
    // The second timer was due at once, but no loop ran, and expiries are delivered from the loop
    // alone.
    EXPECT_TRUE(fired.empty());
}

TEST_F(ReactorTimerTest, ACallbackCancelsItsOwnAndSchedulesAnotherTimer)
{
    int first = -1;
    int second = -1;
    std::vector<int> fired;
    // The callback goes on using its captures after it has cancelled its own timer. The handler
    // that stores it must therefore stay alive until the call returns, even though the reactor has
    // already let go of it.
    ASSERT_EQ(reactor_.ScheduleTimer(
                  [&](int timerFd) {
                      fired.push_back(timerFd);
                      reactor_.CancelTimer(timerFd);
                      EXPECT_EQ(reactor_.ScheduleTimer(
                                    [&](int next) {
                                        fired.push_back(next);
                                        reactor_.SwitchOff();
                                    },
                                    10, second, true),
                                TIMER_OK);
                  },
                  10, first, false),
              TIMER_OK);
    RunUntilSwitchedOff();
    ASSERT_EQ(fired.size(), 2u);
    // Compared by position, so that the order counts as well: the periodic timer ran once, then
    // its replacement.
    EXPECT_EQ(fired[0], first);
    EXPECT_EQ(fired[1], second);
    reactor_.CancelTimer(second);
    EXPECT_EQ(OpenTimerFds(), timerFdsBefore_);
}

TEST_F(ReactorTimerTest, RunLoopReturnsAtOnceWhileSwitchedOff)
{
    // A wait of -1 would block for ever with nothing registered, so returning at all shows that
    // the flags are tested before the first wait.
    reactor_.RunLoop(-1); // switch never set: no wait at all
    EXPECT_FALSE(reactor_.IsLoopReady());
    reactor_.SwitchOn();
    reactor_.RunLoop(-1); // loop ready cleared by the previous run
    // Only loop ready is cleared when a run ends. The switch keeps its value until SwitchOff.
    EXPECT_TRUE(reactor_.IsSwitchedOn());
    reactor_.SwitchOff();
}

TEST_F(ReactorTimerTest, HandlersOfOtherReactorsAreNotForwarded)
{
    EventReactor other;
    EventFd fd;
    auto handler = std::make_shared<EventHandler>(fd.Fd(), &other);
    // A handler may be registered only with the reactor it was built for. EnableRead goes through
    // that reactor, which is why the same handler succeeds below.
    EXPECT_EQ(reactor_.UpdateEventHandler(handler.get()), TIMER_ERR_INVALID);
    EXPECT_EQ(reactor_.UpdateEventHandler(nullptr), TIMER_ERR_INVALID);
    EXPECT_EQ(EpollEventsOf(fd.Fd()), -1);
    EXPECT_EQ(handler->EnableRead(), TIMER_OK) << "registered with its own reactor";
    EXPECT_EQ(EpollEventsOf(fd.Fd()), EPOLLIN | EPOLLPRI);
    EXPECT_EQ(handler->DisableAll(), TIMER_OK);
}

// A wake-up before the expiry (the descriptor number reused by a new timer
// while a wait reported the old one) calls nothing: see the messages test.
TEST_F(ReactorTimerTest, AnExpiredTimerCallsItsAction)
{
    // Built without a reactor, so nothing dispatches it and the test calls TimeOut itself.
    auto expired = std::make_shared<TimerEventHandler>(nullptr, 0, true);
    int calls = 0;
    // Adds 1 for the right descriptor and 100 for a wrong one, so a single comparison checks both
    // the argument and the number of calls.
    expired->SetExpiryAction([&](int fd) { calls += fd == expired->GetFd() ? 1 : 100; });
    ASSERT_EQ(expired->Initialize(), TIMER_OK);
    pollfd ready = {expired->GetFd(), POLLIN, 0};
    // TimeOut does not wait for the expiry, so the test first waits until the descriptor is
    // readable, for 10 s at most.
    ASSERT_EQ(poll(&ready, 1, 10000), 1);
    expired->TimeOut();
    EXPECT_EQ(calls, 1);
}

TEST_F(ReactorTimerTest, WithoutDescriptorsNothingIsScheduled)
{
    // Neither a valid descriptor nor the usual -1, so any write by the failing call would show.
    int fd = -7;
    std::vector<int> fired;
    {
        NoMoreFds limit;
        ASSERT_TRUE(limit.Active());
        EXPECT_EQ(Schedule(10, true, fd, fired), TIMER_ERR_INVALID);
        // Built inside the limit, as both of these need a new descriptor for epoll. The fixture's
        // reactor got its own in SetUp.
        EventDemultiplexer demultiplexer;
        EXPECT_EQ(demultiplexer.StartUp(), TIMER_ERR_EPOLL);
        EventReactor reactor;
        EXPECT_EQ(reactor.SetUp(), TIMER_ERR_EPOLL);
        EXPECT_FALSE(reactor.IsLoopReady());
    }
    EXPECT_EQ(fd, -7) << "left untouched";
    EXPECT_TRUE(fired.empty());
}

} // namespace
