/*
 * Exercises a restartable worker thread class and a function that launches detached threads. Tests
 * plug callbacks into a probe subclass, start it, and compare return codes, the number of steps
 * run and what the worker saw of itself, such as its name, nice value or stack size. Callbacks are
 * set while no worker runs, and values they record are read once the worker has finished. An exit
 * can be requested asynchronously, which leaves the request visible, or synchronously, which waits
 * for the worker and clears it. The detached threads cannot be joined, so their tests wait for a
 * flag the routine sets last.
 */
#include <uvofyrofw/worker_thread.h>

#include "thread_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

using namespace threads_test;
using ZETO::ThreadResult;

std::string CurrentThreadName()
{
    // The buffer is larger than any Linux thread name, so a shortened name in a result was
    // shortened by the code under test.
    char name[64] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

int CurrentNice()
{
    // On Linux the nice value belongs to a thread, and an id of 0 means the calling one, so a
    // worker calling this reads its own.
    return getpriority(PRIO_PROCESS, 0);
}

// A worker whose ReadyToWork and Run are set by the test. The results a step
// records are published to the test by the Thread's own lock: the test reads
// them once IsRunning has turned false.
class ProbeThread : public ZETO::Thread {
public:
    // The defaults let the worker begin and end after a single step.
    std::function<bool()> ready = [] { return true; };
    std::function<bool()> step = [] { return false; };
    std::atomic<int> steps{0};

    // The worker calls the functions stored in this object, so it has to be gone before they are
    // destroyed. The base destructor would run too late for that.
    ~ProbeThread() override { NotifyExitSync(); }

    bool ReadyToWork() override { return ready(); }

    // Waits without requesting an exit, so the exit-pending flag stays as the worker left it;
    // NotifyExitSync would clear it.
    bool Finishes()
    {
        return WaitFor([this] { return !IsRunning(); });
    }

protected:
    bool Run() override
    {
        // Counted before the callback runs, so a step still in progress is included. The count
        // carries on across restarts.
        ++steps;
        return step();
    }
};

TEST(WorkerThread, NameIsCutToFifteenBytes)
{
    // Linux refuses thread names above 15 bytes, so Start has to shorten them itself: the 16 bytes
    // of "sixteen-bytes-xy" lose the final y.
    const struct {
        const char *given, *shown;
    } cases[] = {
        {"probe", "probe"},
        {"fifteen-bytes-x", "fifteen-bytes-x"},
        {"sixteen-bytes-xy", "sixteen-bytes-x"},
        {"a-much-longer-worker-name", "a-much-longer-w"},
    };
    for (const auto &c : cases) {
        ProbeThread thread;
        std::string seen;
        thread.step = [&] {
            seen = CurrentThreadName();
            return false;
        };
        ASSERT_EQ(thread.Start(c.given), ZETO::THREAD_OK);
        ASSERT_TRUE(thread.Finishes());
        EXPECT_EQ(seen, c.shown) << c.given;
    }
}

TEST(WorkerThread, EmptyNameKeepsTheInheritedName)
{
    std::string seen;
    // The name is changed on a scratch thread, which leaves the test runner's own name alone and
    // gives the worker a distinct name to inherit.
    std::thread parent([&] {
        pthread_setname_np(pthread_self(), "parent-name");
        ProbeThread thread;
        thread.step = [&] {
            seen = CurrentThreadName();
            return false;
        };
        // If Start fails, seen stays empty and the comparison after the join reports it.
        if (thread.Start("") == ZETO::THREAD_OK) {
            thread.Finishes();
        }
    });
    parent.join();
    EXPECT_EQ(seen, "parent-name");
}

TEST(WorkerThread, StartWhileRunningIsRefusedAndAFinishedWorkerRestarts)
{
    ProbeThread thread;
    Gate release;
    // The first step is held until the gate opens; Pass then returns true, the step returns false,
    // and the worker ends after exactly one step.
    thread.step = [&] { return !release.Pass(); };
    ASSERT_EQ(thread.Start("first"), ZETO::THREAD_OK);
    EXPECT_EQ(thread.Start("second"), ZETO::THREAD_ALREADY_RUNNING);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.IsExitPending());

    release.Open();
    ASSERT_TRUE(thread.Finishes());
    EXPECT_EQ(thread.steps.load(), 1);
    // A step returning false finishes the worker as if an exit was asked.
    EXPECT_TRUE(thread.IsExitPending());

    std::string seen;
    // Run reads this function without a lock, so it may be replaced only while no worker is
    // running.
    thread.step = [&] {
        seen = CurrentThreadName();
        return false;
    };
    // Start succeeds although an exit is still marked as pending, and the step does run, so a
    // restart begins with the old request cleared.
    ASSERT_EQ(thread.Start("again"), ZETO::THREAD_OK);
    ASSERT_TRUE(thread.Finishes());
    EXPECT_EQ(thread.steps.load(), 2);
    EXPECT_EQ(seen, "again");
}

TEST(WorkerThread, NotifyExitSyncOnANeverStartedThreadReturnsAtOnce)
{
    ProbeThread thread;
    EXPECT_EQ(thread.NotifyExitSync(), ZETO::THREAD_OK);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsExitPending());
    EXPECT_EQ(thread.steps.load(), 0);
}

TEST(WorkerThread, NotifyExitSyncFromOutsideWaitsForTheWorker)
{
    ProbeThread thread;
    thread.step = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    };
    ASSERT_EQ(thread.Start("looping"), ZETO::THREAD_OK);
    // Several steps prove that a step returning true is repeated, and that the exit request below
    // meets a looping worker.
    ASSERT_TRUE(WaitFor([&] { return thread.steps.load() >= 3; }));
    EXPECT_EQ(thread.NotifyExitSync(), ZETO::THREAD_OK);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsExitPending()); // cleared by the handshake
    // The worker is already gone, so the count must stand still; a surviving one would add steps
    // of about 1 ms during the pause.
    const int steps = thread.steps.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(thread.steps.load(), steps);
}

TEST(WorkerThread, NotifyExitSyncFromInsideRunIsRefused)
{
    ProbeThread thread;
    // Both variables start with the opposite of the expected result, so a step that never ran
    // cannot pass the test.
    ThreadResult fromInside = ZETO::THREAD_OK;
    bool pendingAfter = true;
    thread.step = [&] {
        // A worker cannot wait for its own end. The refused call also leaves no exit request
        // behind, so the step has to end the worker by returning false.
        fromInside = thread.NotifyExitSync();
        pendingAfter = thread.IsExitPending();
        return false;
    };
    ASSERT_EQ(thread.Start("self-sync"), ZETO::THREAD_OK);
    ASSERT_TRUE(thread.Finishes());
    EXPECT_EQ(fromInside, ZETO::THREAD_CALLED_FROM_SELF);
    EXPECT_FALSE(pendingAfter);
}

TEST(WorkerThread, NotifyExitAsyncEndsTheWorkerAfterTheCurrentStep)
{
    // From inside: the step that asks is the last one.
    ProbeThread inside;
    inside.step = [&] {
        inside.NotifyExitAsync();
        // Asks for another step, so the count of one below is due to the exit request alone.
        return true;
    };
    ASSERT_EQ(inside.Start("async-in"), ZETO::THREAD_OK);
    ASSERT_TRUE(inside.Finishes());
    EXPECT_EQ(inside.steps.load(), 1);
    EXPECT_TRUE(inside.IsExitPending());

    // From outside, while the worker loops.
    ProbeThread outside;
    outside.step = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    };
    ASSERT_EQ(outside.Start("async-out"), ZETO::THREAD_OK);
    ASSERT_TRUE(WaitFor([&] { return outside.steps.load() >= 1; }));
    outside.NotifyExitAsync();
    EXPECT_TRUE(outside.IsExitPending());
    ASSERT_TRUE(outside.Finishes());
    EXPECT_TRUE(outside.IsExitPending());
    // The worker has already ended, yet the synchronous call still succeeds and clears the request
    // that the asynchronous one left set.
    EXPECT_EQ(outside.NotifyExitSync(), ZETO::THREAD_OK);
    EXPECT_FALSE(outside.IsExitPending());
}

TEST(WorkerThread, NoStepRunsAfterAnExitRequestBeforeTheFirstStep)
{
    // The request arrives while ReadyToWork runs.
    ProbeThread asked;
    Gate requested;
    // Holds the worker before its first step until the request has been made, which fixes the
    // order of the two. The gate then gives true, so the request alone prevents the step.
    asked.ready = [&] { return requested.Pass(); };
    asked.step = [] { return true; };
    ASSERT_EQ(asked.Start("early-exit"), ZETO::THREAD_OK);
    asked.NotifyExitAsync();
    requested.Open();
    ASSERT_TRUE(asked.Finishes());
    EXPECT_EQ(asked.steps.load(), 0);
    EXPECT_TRUE(asked.IsExitPending());

    // ReadyToWork refuses.
    ProbeThread refused;
    refused.ready = [] { return false; };
    refused.step = [] { return true; };
    // The refusal happens on the worker after it was created, so Start still reports success.
    ASSERT_EQ(refused.Start("not-ready"), ZETO::THREAD_OK);
    ASSERT_TRUE(refused.Finishes());
    EXPECT_EQ(refused.steps.load(), 0);
    EXPECT_TRUE(refused.IsExitPending());
}

TEST(WorkerThread, PriorityBecomesTheWorkersNiceValue)
{
    const int inherited = CurrentNice();
    // Raising the nice value is always permitted; lowering it needs a
    // privilege, and without one the worker keeps the inherited value.
    int lowerAllowed = 0;
    // Tried on a throwaway thread because the change would otherwise stick to the test's own
    // thread and be inherited by later workers.
    std::thread probe([&] { lowerAllowed = setpriority(PRIO_PROCESS, 0, -5) == 0; });
    probe.join();
    // Nice values end at 19, hence the cap: an inherited 0 gives 5, an inherited 17 gives 19
    // instead of 22.
    const struct {
        int given, expected;
    } cases[] = {
        {std::min(19, inherited + 5), std::min(19, inherited + 5)},
        {-5, lowerAllowed != 0 ? -5 : inherited},
    };
    for (const auto &c : cases) {
        ProbeThread thread;
        // Outside the nice range of -20 to 19, so a step that did not run cannot match.
        int seen = 100;
        thread.step = [&] {
            seen = CurrentNice();
            return false;
        };
        ASSERT_EQ(thread.Start("nice", c.given), ZETO::THREAD_OK);
        ASSERT_TRUE(thread.Finishes());
        EXPECT_EQ(seen, c.expected) << "priority " << c.given;
    }
    EXPECT_EQ(CurrentNice(), inherited);
}

TEST(WorkerThread, StackSizeIsAppliedAndAFailedCreationLeavesTheObjectIdle)
{
    ProbeThread thread;
    size_t stack = 0;
    thread.step = [&] {
        pthread_attr_t attr;
        // Reads the stack the running thread really has. On failure stack stays 0 and the lower
        // bound below fails.
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        }
        return false;
    };
    constexpr size_t kMiB = 1 << 20;
    ASSERT_EQ(thread.Start("stack", 0, kMiB), ZETO::THREAD_OK);
    ASSERT_TRUE(thread.Finishes());
    EXPECT_GE(stack, kMiB);
    // The upper bound leaves room for rounding but rules out a larger default stack having been
    // used instead.
    EXPECT_LT(stack, 2 * kMiB);

    // No address space holds a stack this large.
    EXPECT_EQ(thread.Start("huge", 0, size_t{1} << 62), ZETO::THREAD_CREATE_FAILED);
    EXPECT_FALSE(thread.IsRunning());
    // The failed creation is remembered and reported here, although there is no worker to wait
    // for. The next successful Start shows that it does not block reuse.
    EXPECT_EQ(thread.NotifyExitSync(), ZETO::THREAD_CREATE_FAILED);
    EXPECT_EQ(thread.steps.load(), 1);

    ASSERT_EQ(thread.Start("after-fail"), ZETO::THREAD_OK);
    ASSERT_TRUE(thread.Finishes());
    EXPECT_EQ(thread.steps.load(), 2);
}

TEST(WorkerThread, StartAndExitRepeatedly)
{
    ProbeThread thread;
    thread.step = [] { return true; };
    for (int round = 0; round < 100; ++round) {
        ASSERT_EQ(thread.Start("repeat"), ZETO::THREAD_OK) << round;
        // Even rounds ask twice, first asynchronously and then synchronously; odd rounds ask once.
        // The exit may arrive before the first step or between later ones, and each round must
        // leave the object ready for the next Start.
        if (round % 2 == 0) {
            thread.NotifyExitAsync();
        }
        ASSERT_EQ(thread.NotifyExitSync(), ZETO::THREAD_OK) << round;
        ASSERT_FALSE(thread.IsRunning());
    }
}

// ---- CreatePThread ----

struct Started {
    // Set last by the routine, so a test that sees true can also read the two plain fields.
    std::atomic<bool> ran{false};
    std::string name;
    int detachState = -1;
};

int RecordStart(void *arg)
{
    // The record lives on the test's stack and nothing joins this thread, so it must not be
    // touched after ran is set.
    Started *started = static_cast<Started *>(arg);
    started->name = CurrentThreadName();
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getdetachstate(&attr, &started->detachState);
        pthread_attr_destroy(&attr);
    }
    started->ran.store(true);
    return 7;
}

TEST(CreatePThread, RunsTheRoutineDetachedAndSpendsTheRecord)
{
    Started started;
    ZETO::ThreadParam param;
    param.entryRoutine = RecordStart;
    param.argument = &started;
    param.name = "created-by-hand!";
    // A marker value that shows whether the call wrote the handle.
    pthread_t handle = static_cast<pthread_t>(-1);
    ASSERT_TRUE(ZETO::CreatePThread(param, 0, &handle));
    EXPECT_NE(handle, static_cast<pthread_t>(-1));
    // The call takes the routine and argument out of the record, so it must be filled again before
    // another use.
    EXPECT_NE(param.entryRoutine, &RecordStart);
    EXPECT_EQ(param.argument, nullptr);
    ASSERT_TRUE(WaitFor([&] { return started.ran.load(); }));
    // The given name has 16 bytes; the last one, the exclamation mark, is cut.
    EXPECT_EQ(started.name, "created-by-hand");
    EXPECT_EQ(started.detachState, PTHREAD_CREATE_DETACHED);
}

TEST(CreatePThread, AcceptsANullHandleAndRefusesWhatCannotStart)
{
    Started started;
    ZETO::ThreadParam param;
    param.entryRoutine = RecordStart;
    param.argument = &started;
    ASSERT_TRUE(ZETO::CreatePThread(param, 0, nullptr));
    ASSERT_TRUE(WaitFor([&] { return started.ran.load(); }));

    const pthread_t untouched = static_cast<pthread_t>(-1);
    ZETO::ThreadParam noCode;
    pthread_t handle = untouched;
    // Without an entry routine nothing is started and the handle keeps its marker.
    EXPECT_FALSE(ZETO::CreatePThread(noCode, 0, &handle));
    EXPECT_EQ(handle, untouched);

    Started never;
    ZETO::ThreadParam hugeStack;
    hugeStack.entryRoutine = RecordStart;
    hugeStack.argument = &never;
    EXPECT_FALSE(ZETO::CreatePThread(hugeStack, size_t{1} << 62, &handle));
    EXPECT_EQ(handle, untouched);
    // The record is spent even when the thread cannot be created, so a retry needs a newly filled
    // one.
    EXPECT_EQ(hugeStack.argument, nullptr);
    EXPECT_FALSE(never.ran.load());
}

} // namespace
