// The event reactor's loop on a thread of its own while other threads
// schedule and cancel timers. Counts are checked within generous windows;
// every wait is bounded.
#include "bounded_wait.h"
#include "event_fds.h"

#include <uvofyrofw/timer_reactor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace ZETO::Utils;
using namespace std::chrono_literals;

constexpr auto kBound = kWaitBound;

class LoopThread {
public:
    explicit LoopThread(int timeout)
    {
        reactor_.SwitchOn();
        EXPECT_EQ(reactor_.SetUp(), TIMER_OK);
        loop_ = std::async(std::launch::async, [this, timeout] { reactor_.RunLoop(timeout); });
    }
    ~LoopThread() { EXPECT_TRUE(Stop()); }
    // Switches the loop off and wakes it with a zero-interval timer.
    bool Stop()
    {
        if (!loop_.valid()) {
            return true;
        }
        reactor_.SwitchOff();
        int wake = -1;
        reactor_.ScheduleTimer([](int) {}, 0, wake, true);
        const bool ended = EndsInTime(loop_);
        if (ended) {
            reactor_.CleanUp();
            reactor_.CancelTimer(wake);
        }
        return ended;
    }
    EventReactor &Reactor() { return reactor_; }

private:
    EventReactor reactor_;
    std::future<void> loop_;
};

TEST(TimerReactorConcurrency, PeriodicTimerFiresAtItsPace)
{
    LoopThread loop(-1);
    std::atomic<int> calls{0};
    int fd = -1;
    const auto scheduled = std::chrono::steady_clock::now();
    ASSERT_EQ(loop.Reactor().ScheduleTimer([&](int) { ++calls; }, 20, fd, false), TIMER_OK);
    std::this_thread::sleep_for(500ms);
    loop.Reactor().CancelTimer(fd);
    const int seen = calls.load();
    // The sleep may last well beyond 500 ms on a loaded machine: the upper
    // bound follows the time that really passed (one expiry every 20 ms, one
    // more for a dispatch under way).
    const auto passed = std::chrono::steady_clock::now() - scheduled;
    const int most = static_cast<int>(passed / 20ms) + 1;
    // About 25 expiries; a loaded machine may deliver fewer.
    EXPECT_GE(seen, 3);
    EXPECT_LE(seen, most);
    std::this_thread::sleep_for(100ms);
    EXPECT_LE(calls.load(), seen + 1) << "a cancelled timer stops (one dispatch may be under way)";
}

TEST(TimerReactorConcurrency, SwitchOffEndsAnEndlessWaitAtTheNextWakeUp)
{
    LoopThread loop(-1);
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(loop.Stop());
    EXPECT_FALSE(loop.Reactor().IsLoopReady());
}

TEST(TimerReactorConcurrency, ThreadsScheduleAndCancelWhileTheLoopDispatches)
{
    constexpr int kThreads = 4;
    constexpr int kTimers = 100;
    const size_t timerFdsBefore = OpenTimerFds();
    {
        LoopThread loop(5);
        std::atomic<int> fired{0};
        std::atomic<int> failures{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t) {
            workers.emplace_back([&, t] {
                for (int i = 0; i < kTimers; ++i) {
                    int fd = -1;
                    if (loop.Reactor().ScheduleTimer([&](int) { ++fired; }, (i + t) % 3, fd, i % 2 == 0) !=
                        TIMER_OK) {
                        ++failures;
                    }
                    if (i % 4 == 0) {
                        std::this_thread::sleep_for(1ms);
                    }
                    loop.Reactor().CancelTimer(fd);
                }
            });
        }
        for (std::thread &worker : workers) {
            worker.join();
        }
        EXPECT_EQ(failures.load(), 0);
        EXPECT_GT(fired.load(), 0) << "zero-interval timers fire at once";
    }
    EXPECT_EQ(OpenTimerFds(), timerFdsBefore);
}

TEST(TimerReactorConcurrency, CallbacksCancelAndScheduleTimers)
{
    LoopThread loop(-1);
    std::promise<void> done;
    std::atomic<int> generation{0};
    std::function<void(int)> chain;
    chain = [&](int fd) {
        loop.Reactor().CancelTimer(fd);
        if (++generation == 20) {
            done.set_value();
            return;
        }
        int next = -1;
        EXPECT_EQ(loop.Reactor().ScheduleTimer(chain, 1, next, false), TIMER_OK);
    };
    int first = -1;
    ASSERT_EQ(loop.Reactor().ScheduleTimer(chain, 1, first, false), TIMER_OK);
    EXPECT_EQ(done.get_future().wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(generation.load(), 20);
}

} // namespace
