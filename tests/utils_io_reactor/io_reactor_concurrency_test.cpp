// The I/O event reactor's loop on a thread of its own while other threads
// start, stop and update handlers. Every wait is bounded.
#include "bounded_wait.h"
#include "event_fds.h"

#include <uvofyrofw/io_reactor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace ZETO::Utils;
using namespace std::chrono_literals;

constexpr auto kBound = kWaitBound;

// A reactor whose loop runs on its own thread with the given timeout; a
// wake-up eventfd ends an endless wait when the loop is stopped.
class LoopThread {
public:
    explicit LoopThread(int timeout) : wake_(wakeFd_.Fd(), IO_READ, [this] { wakeFd_.Reset(); })
    {
        EXPECT_EQ(reactor_.SetUp(), IO_OK);
        EXPECT_EQ(reactor_.AddHandler(&wake_), IO_OK);
        loop_ = std::async(std::launch::async, [this, timeout] { reactor_.Run(timeout); });
    }
    ~LoopThread() { EXPECT_TRUE(Stop()); }

    // Ends the loop; false if it did not end within the bound.
    bool Stop()
    {
        if (!loop_.valid()) {
            return true;
        }
        reactor_.StopLoop();
        wakeFd_.Signal();
        return EndsInTime(loop_);
    }
    IOEventReactor &Reactor() { return reactor_; }

private:
    IOEventReactor reactor_;
    EventFd wakeFd_;
    IOEventHandler wake_;
    std::future<void> loop_;
};

TEST(IOReactorConcurrency, HandlerAddedWhileTheLoopWaitsWithoutLimitIsCalled)
{
    LoopThread loop(-1);
    Pipe pipe;
    std::promise<void> called;
    std::atomic<bool> once{false};
    IOEventHandler handler(pipe.ReadFd(), IO_READ, [&] {
        if (!once.exchange(true)) {
            called.set_value();
        }
    });
    std::this_thread::sleep_for(20ms); // let the loop enter its wait
    ASSERT_TRUE(handler.Start(&loop.Reactor()));
    ASSERT_TRUE(pipe.Write());
    EXPECT_EQ(called.get_future().wait_for(kBound), std::future_status::ready);
    EXPECT_TRUE(handler.Stop(&loop.Reactor()));
    EXPECT_TRUE(loop.Stop());
}

// Runs reactor.Run(timeout) on a thread of its own for span, then stops it
// (wake, if given, ends a wait without limit). The loop thread's CPU time
// meanwhile, or a negative time when the loop did not end within the bound.
// A loop that waits uses next to none; one that spins uses most of span.
std::chrono::nanoseconds LoopCpuTime(IOEventReactor &reactor, int timeout, std::chrono::milliseconds span,
                                     const EventFd *wake = nullptr)
{
    std::chrono::nanoseconds used{-1};
    auto loop = std::async(std::launch::async, [&] {
        reactor.Run(timeout);
        timespec cpu = {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        used = std::chrono::seconds(cpu.tv_sec) + std::chrono::nanoseconds(cpu.tv_nsec);
    });
    std::this_thread::sleep_for(span);
    reactor.StopLoop();
    if (wake != nullptr) {
        wake->Signal();
    }
    return EndsInTime(loop) ? used : std::chrono::nanoseconds{-1};
}

constexpr auto kSpan = 300ms;
// Far above what a waiting loop uses, far below what a spinning one does
// even on a loaded machine.
constexpr auto kMostCpu = kSpan / 4;

// Nothing to wait for (no handler for an endless wait, or dispatch off):
// the loop sleeps until that changes, and StopLoop still ends it at once.
TEST(IOReactorConcurrency, ALoopWithNothingToDoWaitsAndEndsOnStop)
{
    const struct {
        const char *name;
        int timeout;
        bool disabled;
    } cases[] = {{"endless, no handler", -1, false},
                 {"endless, dispatch disabled", -1, true},
                 {"timed, dispatch disabled", 10, true}};
    for (const auto &c : cases) {
        IOEventReactor reactor;
        ASSERT_EQ(reactor.SetUp(), IO_OK);
        EventFd fd; // always writable: a handler on it would be called at every pass
        IOEventHandler handler(fd.Fd(), IO_WRITE, [] {});
        if (c.disabled) {
            reactor.DisableDispatch();
            ASSERT_EQ(reactor.AddHandler(&handler), IO_OK);
        }
        const auto used = LoopCpuTime(reactor, c.timeout, kSpan);
        EXPECT_GE(used.count(), 0) << c.name << ": StopLoop did not end the loop";
        EXPECT_LT(used, kMostCpu) << c.name;
        reactor.CleanUp();
    }
}

TEST(IOReactorConcurrency, DisabledDispatchHoldsEventsUntilEnabled)
{
    IOEventReactor reactor;
    ASSERT_EQ(reactor.SetUp(), IO_OK);
    reactor.DisableDispatch(); // before the loop starts: it never waits until enabled
    Pipe pipe;
    std::atomic<int> calls{0};
    IOEventHandler handler(pipe.ReadFd(), IO_READ, [&] {
        ++calls;
        pipe.Drain();
    });
    ASSERT_TRUE(handler.Start(&reactor));
    ASSERT_TRUE(pipe.Write());
    auto loop = std::async(std::launch::async, [&] { reactor.Run(10); });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls.load(), 0);
    reactor.EnableDispatch();
    EXPECT_TRUE(Eventually([&] { return calls.load() == 1; }));
    reactor.StopLoop();
    EXPECT_EQ(loop.wait_for(kBound), std::future_status::ready);
    EXPECT_TRUE(handler.Stop(&reactor));
}

// Level-triggered reports that no handler of the descriptor takes (a
// hang-up nobody reads or closes on, a handler without a callback, interest
// changed without Update) must not make the loop spin; a handler that can
// take an event still gets it.
TEST(IOReactorConcurrency, EventsNoHandlerTakesDoNotMakeTheLoopSpin)
{
    enum Kind { kHangUpNobodyTakes, kNoCallback, kInterestDroppedWithoutUpdate };
    for (Kind kind : {kHangUpNobodyTakes, kNoCallback, kInterestDroppedWithoutUpdate}) {
        IOEventReactor reactor;
        ASSERT_EQ(reactor.SetUp(), IO_OK);
        EventFd wake;
        IOEventHandler waker(wake.Fd(), IO_READ, [&] { wake.Reset(); });
        ASSERT_EQ(reactor.AddHandler(&waker), IO_OK);
        Pipe pipe;
        EventFd always; // always writable, readable once signalled
        std::atomic<int> reads{0};
        IOEventHandler handler;
        if (kind == kHangUpNobodyTakes) {
            handler.SetFd(pipe.ReadFd());
            handler.SetEvents(IO_ERROR);
            handler.SetCallback([] {});
            pipe.CloseWrite();
        } else if (kind == kNoCallback) {
            handler.SetFd(pipe.ReadFd());
            handler.SetEvents(IO_READ);
            ASSERT_TRUE(pipe.Write());
        } else {
            handler.SetFd(always.Fd());
            handler.SetEvents(IO_READ | IO_WRITE);
            handler.SetCallback([&] {
                if (always.Reset()) {
                    ++reads;
                }
            });
        }
        ASSERT_EQ(reactor.AddHandler(&handler), IO_OK);
        if (kind == kInterestDroppedWithoutUpdate) {
            handler.DisableWrite(); // epoll still reports writable
        }
        const auto used = LoopCpuTime(reactor, -1, kSpan, &wake);
        EXPECT_GE(used.count(), 0) << "case " << kind;
        EXPECT_LT(used, kMostCpu) << "case " << kind;
        if (kind == kInterestDroppedWithoutUpdate) {
            // The reader's own interest is still served.
            ASSERT_TRUE(always.Signal());
            ASSERT_EQ(reactor.SetUp(), IO_OK); // loop ready again
            auto loop = std::async(std::launch::async, [&] { reactor.Run(5); });
            EXPECT_TRUE(Eventually([&] { return reads.load() == 1; }));
            reactor.StopLoop();
            EXPECT_TRUE(EndsInTime(loop));
        }
        EXPECT_EQ(reactor.CleanUp(), IO_OK);
    }
}

// Threads start, update and stop handlers of their own descriptors while the
// loop dispatches them; each handler's callback counts into its own slot.
TEST(IOReactorConcurrency, HandlersComeAndGoWhileTheLoopDispatches)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    LoopThread loop(5);
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    std::atomic<int> dispatched{0};
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
            EventFd fd; // always writable
            for (int round = 0; round < kRounds; ++round) {
                IOEventHandler handler(fd.Fd(), IO_READ, [&] { ++dispatched; });
                if (!handler.Start(&loop.Reactor())) {
                    ++failures;
                }
                handler.EnableWrite();
                if (!handler.Update(&loop.Reactor())) {
                    ++failures;
                }
                std::this_thread::yield();
                if (!handler.Stop(&loop.Reactor())) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread &worker : workers) {
        worker.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(loop.Stop());
    EXPECT_EQ(loop.Reactor().CleanUp(), IO_OK);
}

// Callbacks on the loop thread stop handlers that another thread keeps
// starting again: once it has seen the handler stopped, or by retrying
// AddHandler, which refuses while the handler is still started (the loop
// thread's Stop and the other thread's AddHandler touch the handler's links
// only under the reactor's lock).
TEST(IOReactorConcurrency, CallbacksStopHandlersThatOtherThreadsStart)
{
    constexpr int kRestarts = 300;
    for (bool retry : {false, true}) {
        LoopThread loop(5);
        EventFd fd;
        std::atomic<int> runs{0};
        IOEventHandler handler(fd.Fd(), IO_WRITE, nullptr);
        handler.SetCallback([&] {
            ++runs;
            handler.Stop(&loop.Reactor());
        });
        for (int i = 0; i < kRestarts; ++i) {
            if (retry) {
                ASSERT_TRUE(Eventually([&] { return loop.Reactor().AddHandler(&handler) == IO_OK; }));
            } else {
                ASSERT_TRUE(Eventually([&] { return !loop.Reactor().HasHandler(&handler); }));
                ASSERT_TRUE(handler.Start(&loop.Reactor()));
            }
        }
        ASSERT_TRUE(Eventually([&] { return !loop.Reactor().HasHandler(&handler); }));
        EXPECT_EQ(runs.load(), kRestarts) << "retry " << retry;
        EXPECT_TRUE(loop.Stop());
    }
}

} // namespace
