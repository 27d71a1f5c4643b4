// What the event reactor and its timers log, word for word.
#include "event_fds.h"
#include "utils_log_test.h"

#include <uvofyrofw/timer_reactor.h>

#include <memory>

namespace {

using namespace ZETO::Utils;

using TimerReactorMessages = UtilsLogTest;

// Both handlers name the same descriptor. The reactor keeps one handler per descriptor, so the
// second request is refused and logged once.
TEST_F(TimerReactorMessages, ACompetingHandlerIsReported)
{
    EventReactor reactor;
    ASSERT_EQ(reactor.SetUp(), TIMER_OK);
    EventFd fd;
    auto first = std::make_shared<EventHandler>(fd.Fd(), &reactor);
    auto second = std::make_shared<EventHandler>(fd.Fd(), &reactor);
    ASSERT_EQ(first->EnableRead(), TIMER_OK);
    EXPECT_EQ(second->EnableRead(), TIMER_ERR_FAILED);
    EXPECT_EQ(Logged("updateEventHandler failed.", ERROR), 1u);
    // Drops the registration, and with it the reference that the reactor holds on the handler.
    EXPECT_EQ(first->DisableAll(), TIMER_OK);
}

// A report of a number whose earlier timer was cancelled while the wait
// returned reaches the new timer before its expiry: nothing runs, and a run
// without any fault logs nothing for it.
TEST_F(TimerReactorMessages, AWakeUpBeforeTheExpiryRunsAndLogsNothing)
{
    auto timer = std::make_shared<TimerEventHandler>(nullptr, 60000, true);
    int calls = 0;
    timer->SetExpiryAction([&](int) { ++calls; });
    ASSERT_EQ(timer->Initialize(), TIMER_OK);
    timer->TimeOut();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Logged("", 0), 0u);
}

TEST_F(TimerReactorMessages, ATimerWithoutDescriptorIsReported)
{
    std::unique_ptr<TimerEventHandler> timer;
    {
        // The shortage covers the constructor alone: the timer asks for its descriptor there, and
        // Initialize and TimeOut later find -1.
        NoMoreFds limit;
        ASSERT_TRUE(limit.Active());
        timer = std::make_unique<TimerEventHandler>(nullptr, 10, true);
    }
    EXPECT_EQ(timer->GetFd(), -1);
    EXPECT_EQ(timer->Initialize(), TIMER_ERR_INVALID);
    timer->TimeOut();
    EXPECT_EQ(Logged("TimerEventHandler::initialize failed.", ERROR), 1u);
    EXPECT_EQ(Logged("timerFd_ is invalid.", ERROR), 1u);
}

TEST_F(TimerReactorMessages, AFailedWaitIsReported)
{
    EventDemultiplexer demultiplexer;
    // Without an epoll instance the wait fails with errno 9, which is EBADF.
    demultiplexer.CleanUp();
    demultiplexer.Polling(0);
    EXPECT_EQ(Logged("epoll_wait failed, errno 9", ERROR), 1u);
}

} // namespace
