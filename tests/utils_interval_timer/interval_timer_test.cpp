// Timer on its loop thread: one-shot and periodic registrations, shared
// descriptors per interval, callbacks that register and unregister, and
// every form of Shutdown followed at once by destruction. Counts are
// checked within generous windows; every wait is bounded.
#include "bounded_wait.h"
#include "event_fds.h"
#include "utils_log_test.h"

#include <uvofyrofw/interval_timer.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace ZETO::Utils;
using namespace std::chrono_literals;

constexpr auto kBound = kWaitBound;

// Runs work on a thread of its own; false when it has not returned within
// kBound (the thread is then left behind, and the test fails instead of
// hanging).
template <typename Work> bool FinishesInTime(Work work)
{
    // Shared with the detached thread, so that a late set_value still finds the promise after this
    // function has timed out and returned. Whatever work refers to is not kept alive this way.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([work, done]() mutable {
        work();
        done->set_value();
    }).detach();
    // Dropping a future that came from a promise does not block, whereas one from std::async would
    // wait for the thread and bring the hang back.
    return finished.wait_for(kBound) == std::future_status::ready;
}

// Collects tags from callbacks on the loop thread.
class Recorder {
public:
    std::function<void()> Tag(char tag)
    {
        // The closure keeps a plain pointer to the recorder, which must outlive every timer that
        // holds it. Tests get this by making the timer a local: it is destroyed before the
        // fixture's members.
        return [this, tag] {
            std::lock_guard<std::mutex> lock(mutex_);
            tags_.push_back(tag);
        };
    }
    std::string Tags()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return tags_;
    }
    size_t Count(char tag)
    {
        // Tags() takes the lock itself and returns a copy. Holding mutex_ around this call would
        // lock it twice on one thread.
        const std::string tags = Tags();
        return static_cast<size_t>(std::count(tags.begin(), tags.end(), tag));
    }

private:
    std::mutex mutex_;
    std::string tags_;
};

class TimerTest : public UtilsLogTest {
protected:
    void SetUp() override
    {
        UtilsLogTest::SetUp();
        // Descriptors already open at this point are the baseline, so tests count just their own.
        // The difference is unsigned and would wrap if the number ever fell below the baseline.
        timerFdsBefore_ = OpenTimerFds();
    }
    size_t NewTimerFds() const { return OpenTimerFds() - timerFdsBefore_; }

    size_t timerFdsBefore_ = 0;
    Recorder recorder_;
};

TEST_F(TimerTest, OneShotRunsOnceAndThenIsGone)
{
    Timer timer("one_shot", -1);
    ASSERT_EQ(timer.Setup(), TIMER_OK);
    const uint32_t id = timer.Register(recorder_.Tag('o'), 50, true);
    ASSERT_NE(id, TIMER_ERR_FAILED);
    EXPECT_EQ(NewTimerFds(), 1u);
    ASSERT_TRUE(Eventually([&] { return recorder_.Count('o') == 1; }));
    // The tag is recorded from inside the callback, before the loop is done with the entry, so the
    // descriptor count is polled instead of being read once.
    EXPECT_TRUE(Eventually([&] { return NewTimerFds() == 0; }))
        << "the expired entry releases its descriptor";
    // Three more intervals of 50 ms: a registration that repeated would have added tags by now.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(recorder_.Tags(), "o");
    timer.Unregister(id); // no longer registered: nothing happens
    timer.Unregister(id + 1000);
    timer.Shutdown(true);
}

TEST_F(TimerTest, PeriodicRegistrationsOfOneIntervalShareADescriptor)
{
    Timer timer("shared_fd", -1);
    ASSERT_EQ(timer.Setup(), TIMER_OK);
    const uint32_t a = timer.Register(recorder_.Tag('a'), 200, false);
    const uint32_t b = timer.Register(recorder_.Tag('b'), 200, false);
    EXPECT_EQ(NewTimerFds(), 1u);
    // Four tags are two expiries of the shared descriptor, enough to see the order repeat.
    ASSERT_TRUE(Eventually([&] { return recorder_.Tags().size() >= 4; }));
    const std::string tags = recorder_.Tags();
    // Whole pairs only: the snapshot may fall between the two callbacks of an expiry. With 5 tags
    // the loop checks 0-1 and 2-3 and leaves the last one alone.
    for (size_t i = 0; i + 1 < tags.size(); i += 2) {
        EXPECT_EQ(tags.substr(i, 2), "ab") << "every expiry runs both, in registration order: " << tags;
    }
    timer.Unregister(a);
    EXPECT_EQ(NewTimerFds(), 1u);
    // Both counts are taken after Unregister(a). Waiting for two more runs of b then gives a, if
    // it were still registered, about two more as well, which is over the single one allowed
    // below.
    const size_t bSoFar = recorder_.Count('b');
    const size_t aSoFar = recorder_.Count('a');
    EXPECT_TRUE(Eventually([&] { return recorder_.Count('b') >= bSoFar + 2; })) << "b keeps running";
    EXPECT_LE(recorder_.Count('a'), aSoFar + 1) << "a stopped (one expiry may have been under way)";
    timer.Unregister(b);
    // A dispatch under way keeps the descriptor open until it returns.
    EXPECT_TRUE(Eventually([&] { return NewTimerFds() == 0; })) << "the shared descriptor goes with the last";
    timer.Shutdown(true);
}

TEST_F(TimerTest, OneShotAndPeriodicOfOneIntervalUseTwoDescriptors)
{
    // Setup is not called, so no loop runs and nothing fires. Descriptors are opened by Register
    // and released by Unregister directly, which lets the counts be checked without waiting.
    Timer timer("two_fds", 10);
    const uint32_t periodic = timer.Register(recorder_.Tag('p'), 60000, false);
    const uint32_t once = timer.Register(recorder_.Tag('o'), 60000, true);
    const uint32_t again = timer.Register(recorder_.Tag('q'), 60000, false);
    // Three registrations, two descriptors: p and q share the periodic one, o has the one-shot
    // one.
    EXPECT_EQ(NewTimerFds(), 2u);
    std::set<uint32_t> ids = {periodic, once, again};
    EXPECT_EQ(ids.size(), 3u);
    timer.Unregister(periodic);
    timer.Unregister(once);
    // q still holds the periodic descriptor after p has left it.
    EXPECT_EQ(NewTimerFds(), 1u);
    timer.Unregister(again);
    EXPECT_EQ(NewTimerFds(), 0u);
}

// A periodic registration beside a pending one-shot of its interval gets a
// descriptor of its own, which must go with it.
TEST_F(TimerTest, PeriodicDescriptorsBesideAPendingOneShotGoWithTheirLastRegistration)
{
    Timer timer("beside_once", 10);
    const uint32_t once = timer.Register(recorder_.Tag('o'), 60000, true);
    for (int i = 0; i < 100; ++i) {
        const uint32_t periodic = timer.Register(recorder_.Tag('p'), 60000, false);
        ASSERT_NE(periodic, TIMER_ERR_FAILED);
        timer.Unregister(periodic);
    }
    EXPECT_EQ(NewTimerFds(), 1u) << "only the one-shot's descriptor is left";
    const uint32_t first = timer.Register(recorder_.Tag('a'), 60000, false);
    const uint32_t second = timer.Register(recorder_.Tag('b'), 60000, false);
    EXPECT_EQ(NewTimerFds(), 2u) << "the two periodic registrations share one";
    timer.Unregister(first);
    EXPECT_EQ(NewTimerFds(), 2u) << "still used by the second";
    timer.Unregister(second);
    EXPECT_EQ(NewTimerFds(), 1u);
    timer.Unregister(once);
    EXPECT_EQ(NewTimerFds(), 0u);
}

// Two threads shut down at once, or one joins after another detached, while
// a callback runs: no Shutdown(true) returns before the callback has ended.
TEST_F(TimerTest, EveryJoiningShutdownWaitsForTheRunningCallback)
{
    for (bool firstJoins : {true, false}) {
        for (int round = 0; round < 5; ++round) {
            Timer timer("two_shutdowns", -1);
            ASSERT_EQ(timer.Setup(), TIMER_OK);
            std::atomic<bool> inCallback{false};
            std::atomic<bool> entered{false};
            timer.Register(
                [&] {
                    inCallback = true;
                    entered = true;
                    std::this_thread::sleep_for(50ms);
                    inCallback = false;
                },
                1, true);
            ASSERT_TRUE(Eventually([&] { return entered.load(); }));
            std::atomic<int> early{0};
            auto join = [&] {
                timer.Shutdown(true);
                early += inCallback.load() ? 1 : 0;
            };
            if (firstJoins) {
                std::thread other(join);
                join();
                other.join();
            } else {
                timer.Shutdown(false);
                join();
            }
            EXPECT_EQ(early.load(), 0) << (firstJoins ? "two joins at once" : "a join after a detach");
        }
    }
}

// With no descriptor free, Setup cannot make what wakes the loop: it fails
// instead of starting a loop that nothing could stop. A loop started before
// still shuts down, and a timer that had its wake-up sets up again.
//
// Under the limit nothing new is made but what the library makes: the first
// look of UndefinedBehaviorSanitizer at an object's dynamic type needs a
// descriptor (it probes memory through a pipe), so one whole life of a timer
// before the limit shows it every type, and the thread that shuts down is
// started before.
TEST_F(TimerTest, WithoutAFreeDescriptorNothingHangs)
{
    {
        Timer shown("no_fds_shown", -1);
        ASSERT_EQ(shown.Setup(), TIMER_OK);
        shown.Shutdown(true);
    }
    enum Start { kBeforeTheLimit, kUnderTheLimit, kAgainUnderTheLimit };
    for (Start start : {kBeforeTheLimit, kUnderTheLimit, kAgainUnderTheLimit}) {
        auto *timer = new Timer("no_fds_stop", -1);
        if (start != kUnderTheLimit) {
            ASSERT_EQ(timer->Setup(), TIMER_OK);
        }
        if (start == kAgainUnderTheLimit) {
            timer->Shutdown(true);
        }
        // Left behind with the timer (leaked) rather than freed under a
        // thread that hangs in its Shutdown.
        struct Stage {
            std::atomic<bool> go{false};
            std::atomic<bool> done{false};
        };
        auto *stage = new Stage;
        std::thread([timer, stage] {
            while (!stage->go.load()) {
                std::this_thread::sleep_for(1ms);
            }
            timer->Shutdown(true);
            delete timer;
            stage->done = true;
        }).detach();
        uint32_t setup = TIMER_OK;
        bool prompt = false;
        {
            NoMoreFds limit;
            ASSERT_TRUE(limit.Active());
            if (start != kBeforeTheLimit) {
                setup = timer->Setup();
            }
            std::this_thread::sleep_for(20ms); // let the loop enter its wait
            stage->go = true;
            prompt = Eventually([stage] { return stage->done.load(); });
        }
        EXPECT_TRUE(prompt) << "case " << start;
        EXPECT_EQ(setup, start == kUnderTheLimit ? TIMER_ERR_FAILED : TIMER_OK) << "case " << start;
        if (prompt) {
            delete stage;
        }
    }
    EXPECT_EQ(NewTimerFds(), 0u);
}

// A service's life without a fault: no warning and no error, whichever way
// it ends.
TEST_F(TimerTest, AFaultlessLifeWritesNoWarning)
{
    for (int timeout : {-1, 10}) {
        for (bool unregisterFirst : {true, false}) {
            auto timer = std::make_unique<Timer>("faultless", timeout);
            ASSERT_EQ(timer->Setup(), TIMER_OK);
            const uint32_t a = timer->Register(recorder_.Tag('a'), 5, false);
            const uint32_t b = timer->Register(recorder_.Tag('b'), 5, false);
            const uint32_t c = timer->Register(recorder_.Tag('c'), 3, false);
            timer->Register(recorder_.Tag('o'), 1, true);
            ASSERT_TRUE(Eventually([&] { return recorder_.Count('o') == 1 && recorder_.Count('c') >= 2; }));
            if (unregisterFirst) {
                for (uint32_t id : {a, b, c}) {
                    timer->Unregister(id);
                }
            }
            timer->Shutdown(true);
            ASSERT_EQ(timer->Setup(), TIMER_OK);
            timer->Shutdown(false);
            timer.reset();
        }
    }
    for (const CapturedLog &record : logs_->Records()) {
        EXPECT_LT(record.level, WARN) << record.message;
    }
}

TEST_F(TimerTest, SetupOnceAtATimeAndShutdownBeforeSetupDoesNothing)
{
    Timer timer("lifecycle", 10);
    timer.Shutdown(true);
    timer.Shutdown(false);
    EXPECT_EQ(timer.Setup(), TIMER_OK);
    // A second Setup on a running timer is refused, and the loop already running can still be shut
    // down normally.
    EXPECT_EQ(timer.Setup(), TIMER_ERR_INVALID);
    timer.Shutdown(true);
    timer.Shutdown(true);
    EXPECT_EQ(timer.Setup(), TIMER_OK) << "a stopped timer starts again";
    // This form does not join, so the loop may still be finishing when the next Setup is called.
    // That Setup has to succeed without any wait in the test.
    timer.Shutdown(false);
    EXPECT_EQ(timer.Setup(), TIMER_OK) << "after the detached loop has ended";
    timer.Shutdown(true);
}

TEST_F(TimerTest, EndlessWaitWithNothingRegisteredShutsDownPromptly)
{
    auto timer = std::make_unique<Timer>("endless", -1);
    ASSERT_EQ(timer->Setup(), TIMER_OK);
    std::this_thread::sleep_for(20ms); // let the loop enter its wait
    // With no time limit and no registered event, nothing would end the wait by itself. Running
    // Shutdown under the bound turns a hang into a failure.
    EXPECT_TRUE(FinishesInTime([&] { timer->Shutdown(true); }));
    // A join was asked for, but the log shows the timer switching to detach because it has no
    // event to wake the loop with.
    EXPECT_EQ(Logged("no event for epoll wait, use detach to shutdown", INFO), 1u);
}

TEST_F(TimerTest, RegistrationsBeforeAShutdownDoNotFireAfterTheNextSetup)
{
    Timer timer("restart", -1);
    ASSERT_EQ(timer.Setup(), TIMER_OK);
    const uint32_t old = timer.Register(recorder_.Tag('x'), 100, false);
    timer.Shutdown(true);
    ASSERT_EQ(timer.Setup(), TIMER_OK);
    timer.Register(recorder_.Tag('y'), 20, true);
    // A new periodic registration of the old one's interval runs: it gets a
    // descriptor of its own, not the one the last loop took out of epoll.
    const uint32_t fresh = timer.Register(recorder_.Tag('z'), 100, false);
    // Two runs of z take about 200 ms, time enough for x, which has the same interval, to show up
    // if it were still active.
    EXPECT_TRUE(Eventually([&] { return recorder_.Count('y') == 1 && recorder_.Count('z') >= 2; }));
    EXPECT_EQ(recorder_.Count('x'), 0u);
    // The old registration no longer fires but still holds its descriptor, so it has to be
    // unregistered too before the count can return to 0.
    timer.Unregister(old);
    timer.Unregister(fresh);
    EXPECT_TRUE(Eventually([&] { return NewTimerFds() == 0; })) << "both descriptors of the interval go";
    timer.Shutdown(true);
}

TEST_F(TimerTest, ZeroIntervalRunsAtOnce)
{
    Timer timer("zero", -1);
    ASSERT_EQ(timer.Setup(), TIMER_OK);
    timer.Register(recorder_.Tag('z'), 0, true);
    const uint32_t periodic = timer.Register(recorder_.Tag('p'), 0, false); // no period: once as well
    EXPECT_TRUE(Eventually([&] { return recorder_.Count('z') == 1 && recorder_.Count('p') == 1; }));
    // Its descriptor is spent: a later one of interval 0 runs on its own.
    const uint32_t later = timer.Register(recorder_.Tag('q'), 0, false);
    EXPECT_TRUE(Eventually([&] { return recorder_.Count('q') == 1; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(recorder_.Tags().size(), 3u);
    timer.Unregister(periodic);
    timer.Unregister(later);
    EXPECT_TRUE(Eventually([&] { return NewTimerFds() == 0; }));
    timer.Shutdown(true);
}

TEST_F(TimerTest, PeriodicCountsFollowTheInterval)
{
    Timer timer("pace", 10);
    ASSERT_EQ(timer.Setup(), TIMER_OK);
    const auto registered = std::chrono::steady_clock::now();
    const uint32_t id = timer.Register(recorder_.Tag('t'), 50, false);
    std::this_thread::sleep_for(1000ms);
    timer.Unregister(id);
    // Read before the clock is read again below. The measured time then covers every counted
    // expiry, and the upper bound cannot come out too small.
    const size_t count = recorder_.Count('t');
    // The sleep may last well beyond a second on a loaded machine: the upper
    // bound follows the time that really passed (one expiry every 50 ms, one
    // more for a callback under way).
    const auto passed = std::chrono::steady_clock::now() - registered;
    // Dividing two durations gives a whole number: 1000 ms / 50 ms + 1 allows 21 runs, and 1230 ms
    // allows 25.
    const size_t most = static_cast<size_t>(passed / 50ms) + 1;
    // About 20 expiries; a loaded machine may deliver fewer, never more.
    EXPECT_GE(count, 4u);
    EXPECT_LE(count, most);
    timer.Shutdown(true);
}

TEST_F(TimerTest, CallbacksRegisterAndUnregisterOnTheirOwnTimer)
{
    Timer timer("reentrant", -1);
    ASSERT_EQ(timer.Setup(), TIMER_OK);
    // Written by this thread and read on the loop thread, hence atomic; 0 stands for not yet
    // assigned.
    std::atomic<uint32_t> self{0};
    std::atomic<int> periodicRuns{0};
    auto done = std::make_shared<std::promise<void>>();
    self = timer.Register(
        [&] {
            // The first expiry may come before Register has returned here.
            EXPECT_TRUE(Eventually([&] { return self.load() != 0; }));
            ++periodicRuns;
            timer.Unregister(self.load());
            // A promise can be fulfilled only once. The periodic callback therefore unregisters
            // itself first: a second run would register another one-shot, whose set_value would
            // throw.
            timer.Register([done] { done->set_value(); }, 10, true);
        },
        10, false);
    EXPECT_EQ(done->get_future().wait_for(kBound), std::future_status::ready);
    // Five periods of 10 ms, in which a periodic entry that was still registered would run again.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(periodicRuns.load(), 1);
    // Both descriptors have to go: the periodic entry removed itself and the one-shot expired.
    EXPECT_TRUE(Eventually([&] { return NewTimerFds() == 0; }));
    timer.Shutdown(true);
}

TEST_F(TimerTest, AnEntryUnregisteredByAnEarlierCallbackOfTheSameExpiryIsNotCalled)
{
    Timer timer("same_expiry", -1);
    ASSERT_EQ(timer.Setup(), TIMER_OK);
    std::atomic<uint32_t> second{0};
    std::atomic<int> firstRuns{0};
    timer.Register(
        [&] {
            // The first expiry may come before the second Register has
            // returned here.
            EXPECT_TRUE(Eventually([&] { return second.load() != 0; }));
            ++firstRuns;
            // Both entries share one descriptor and run in registration order, so this comes
            // before the second entry's turn in the same expiry. On later expiries the id is
            // already gone and the call does nothing.
            timer.Unregister(second.load());
        },
        30, false);
    second = timer.Register(recorder_.Tag('s'), 30, false);
    // Waiting for a second run ensures that the first expiry has been dispatched completely before
    // s is counted.
    ASSERT_TRUE(Eventually([&] { return firstRuns.load() >= 2; }));
    EXPECT_EQ(recorder_.Count('s'), 0u);
    timer.Shutdown(true);
}

TEST_F(TimerTest, ACallbackMayShutTheTimerDown)
{
    auto timer = std::make_unique<Timer>("self_stop", -1);
    ASSERT_EQ(timer->Setup(), TIMER_OK);
    std::atomic<int> runs{0};
    // The callback uses a plain pointer because timer.reset() below modifies the unique_ptr while
    // the loop thread may still be inside the callback.
    Timer *raw = timer.get();
    timer->Register(
        [&runs, raw] {
            ++runs;
            raw->Shutdown(true); // on the loop thread: the loop ends after this callback
        },
        10, false);
    ASSERT_TRUE(Eventually([&] { return runs.load() >= 1; }));
    EXPECT_TRUE(FinishesInTime([&] { timer.reset(); }));
    // Read after the destructor has returned, so the count is final. It stays at 1 although the
    // entry is periodic, since the loop takes no further expiry after the shutdown.
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(TimerTest, TheLoopThreadCarriesTheName)
{
    Timer timer("zeto_timer_loop_name", -1);
    ASSERT_EQ(timer.Setup(), TIMER_OK);
    // Linux lists each thread of the process as a directory here, and its comm file holds the
    // thread name. A name has room for 15 bytes and a terminator, so "_name" is cut off.
    auto named = [] {
        DIR *tasks = opendir("/proc/self/task");
        bool found = false;
        // If the directory cannot be opened the loop body is skipped and the result is false, so
        // Eventually tries again.
        while (dirent *task = tasks == nullptr ? nullptr : readdir(tasks)) {
            std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
            std::string name;
            found = found || (std::getline(comm, name) && name == "zeto_timer_loop");
        }
        if (tasks != nullptr) {
            closedir(tasks);
        }
        return found;
    };
    EXPECT_TRUE(Eventually(named)) << "the first 15 bytes of the name";
    timer.Shutdown(true);
}

TEST_F(TimerTest, RegisterFailsAndStoresNothingWithoutDescriptors)
{
    Timer timer("no_fds", 10);
    uint32_t id = 0;
    {
        // The limit covers this block alone: the Register and Setup that follow need new
        // descriptors again.
        NoMoreFds limit;
        ASSERT_TRUE(limit.Active());
        id = timer.Register(recorder_.Tag('n'), 10, true);
    }
    EXPECT_EQ(id, TIMER_ERR_FAILED);
    const uint32_t next = timer.Register(recorder_.Tag('m'), 10, false);
    EXPECT_NE(next, TIMER_ERR_FAILED);
    ASSERT_EQ(timer.Setup(), TIMER_OK);
    // m has the interval of the refused n. Once m has run, an n stored by mistake would have been
    // due as well.
    EXPECT_TRUE(Eventually([&] { return recorder_.Count('m') >= 1; }));
    EXPECT_EQ(recorder_.Count('n'), 0u);
    timer.Shutdown(true);
}

TEST_F(TimerTest, ThreadsRegisterAndUnregisterWhileTheLoopRuns)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 100;
    Timer timer("busy", -1);
    ASSERT_EQ(timer.Setup(), TIMER_OK);
    std::mutex idsMutex;
    std::set<uint32_t> ids;
    std::atomic<int> failures{0};
    std::atomic<int> fired{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const uint32_t id =
                    timer.Register([&] { ++fired; }, static_cast<uint32_t>((i + t) % 4), i % 2 == 0);
                if (id == TIMER_ERR_FAILED) {
                    ++failures;
                    continue;
                }
                {
                    std::lock_guard<std::mutex> lock(idsMutex);
                    if (!ids.insert(id).second) {
                        ++failures; // ids are unique while registered, and these are never reused here
                    }
                }
                if (i % 3 == 0) {
                    std::this_thread::sleep_for(1ms);
                }
                timer.Unregister(id);
            }
        });
    }
    for (std::thread &worker : workers) {
        worker.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(FinishesInTime([&] { timer.Shutdown(true); }));
    EXPECT_EQ(NewTimerFds(), 0u);
}

// DoRegister is the seam to the reactor: a refusal there fails Register.
class RefusingTimer : public Timer {
public:
    RefusingTimer() : Timer("refusing", 10) {}

private:
    uint32_t DoRegister(const std::function<void(int)> &, uint32_t, bool, int &) override
    {
        // Register does not hand this code to its caller, who sees TIMER_ERR_FAILED. It appears in
        // the log line instead, as 65558.
        return TIMER_ERR_INVALID;
    }
};

TEST_F(TimerTest, ARefusedRegistrationIsReported)
{
    RefusingTimer timer;
    EXPECT_EQ(timer.Register(recorder_.Tag('r'), 10, true), TIMER_ERR_FAILED);
    EXPECT_EQ(timer.Register(recorder_.Tag('r'), 25, false), TIMER_ERR_FAILED);
    EXPECT_EQ(Logged("do register interval timer 10 failed, return 65558", ERROR), 1u);
    EXPECT_EQ(Logged("do register interval timer 25 failed, return 65558", ERROR), 1u);
}

// Destruction right after each form of Shutdown: the loop may still be
// finishing (detached, or woken in the middle of a callback), so the
// destructor waits for it. asan and tsan see a reactor freed under it.
struct ShutdownCase {
    // Also used as the suffix of the test name, so it must be unique and consist of letters,
    // digits and underscores.
    const char *name;
    int timeout;
    bool useJoin;
    int registered; // 0 nothing, 1 a periodic timer that is far off, 2 a busy one with slow callbacks
};

class DestroyAfterShutdown : public TimerTest, public testing::WithParamInterface<ShutdownCase> {};

TEST_P(DestroyAfterShutdown, IsSafeAndPrompt)
{
    const ShutdownCase &c = GetParam();
    auto timer = std::make_unique<Timer>(c.name, c.timeout);
    ASSERT_EQ(timer->Setup(), TIMER_OK);
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    if (c.registered == 1) {
        // Ten minutes: the descriptor is there for the loop to watch, but it does not fire during
        // the test.
        ASSERT_NE(timer->Register([&] { ++started; }, 600000, false), TIMER_ERR_FAILED);
    } else if (c.registered == 2) {
        // Each callback takes 20 ms against a period of 1 ms, so the loop is nearly always inside
        // one when Shutdown arrives.
        ASSERT_NE(timer->Register(
                      [&] {
                          ++started;
                          std::this_thread::sleep_for(20ms);
                          // Counted after the sleep: a callback still running when the timer is
                          // gone would leave started ahead of finished.
                          ++finished;
                      },
                      1, false),
                  TIMER_ERR_FAILED);
        ASSERT_TRUE(Eventually([&] { return started.load() > 0; }));
    }
    // Gives an idle loop time to enter its wait, yet is shorter than the 20 ms callback of the
    // busy case.
    std::this_thread::sleep_for(5ms);
    // Shutdown and destruction share one bound, because a detaching Shutdown leaves the waiting to
    // the destructor.
    EXPECT_TRUE(FinishesInTime([&] {
        timer->Shutdown(c.useJoin);
        timer.reset();
    }));
    EXPECT_EQ(started.load(), c.registered == 2 ? finished.load() : 0) << "no callback outlives the timer";
    EXPECT_EQ(NewTimerFds(), 0u);
}

// Twelve cases: endless or timed wait, join or detach, and each of the three registration states.
INSTANTIATE_TEST_SUITE_P(
    Forms, DestroyAfterShutdown,
    testing::Values(
        ShutdownCase{"endless_join_empty", -1, true, 0}, ShutdownCase{"endless_detach_empty", -1, false, 0},
        ShutdownCase{"endless_join_far", -1, true, 1}, ShutdownCase{"endless_detach_far", -1, false, 1},
        ShutdownCase{"endless_join_busy", -1, true, 2}, ShutdownCase{"endless_detach_busy", -1, false, 2},
        ShutdownCase{"timed_join_empty", 10, true, 0}, ShutdownCase{"timed_detach_empty", 10, false, 0},
        ShutdownCase{"timed_join_far", 10, true, 1}, ShutdownCase{"timed_detach_far", 10, false, 1},
        ShutdownCase{"timed_join_busy", 10, true, 2}, ShutdownCase{"timed_detach_busy", 10, false, 2}),
    [](const testing::TestParamInfo<ShutdownCase> &info) { return std::string(info.param.name); });

TEST_F(TimerTest, DestroyingARunningTimerStopsItsLoop)
{
    std::atomic<int> runs{0};
    auto timer = std::make_unique<Timer>("never_shut", -1);
    ASSERT_EQ(timer->Setup(), TIMER_OK);
    timer->Register([&] { ++runs; }, 1, false);
    ASSERT_TRUE(Eventually([&] { return runs.load() > 0; }));
    // Shutdown is deliberately not called: the destructor alone has to stop the loop and wait for
    // it.
    EXPECT_TRUE(FinishesInTime([&] { timer.reset(); }));
    // Taken after destruction. The 20 ms that follow are twenty periods, so a surviving loop would
    // raise the count.
    const int seen = runs.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(runs.load(), seen);
    EXPECT_EQ(NewTimerFds(), 0u);
}

} // namespace
