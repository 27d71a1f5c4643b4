#include <uvofyrofw/task_pool.h>

#include "thread_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace threads_test;

std::string CurrentThreadName()
{
    // Linux thread names take at most 16 bytes with the terminator, so nothing is cut here; if the
    // call fails, the zeroed buffer yields an empty name.
    char name[64] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// ---- Semaphore ----

// Threads that each take one permit and count themselves through.
class Waiters {
public:
    // The threads keep a reference to sem, so the semaphore must be declared before its Waiters
    // and outlive them.
    Waiters(ZETO::Semaphore &sem, int n)
    {
        for (int i = 0; i < n; ++i) {
            threads_.emplace_back([this, &sem] {
                sem.Wait();
                ++passed_;
            });
        }
    }
    // Each thread ends only after it gets a permit. A test must therefore post enough permits for
    // all n threads before this runs, or the join blocks.
    ~Waiters()
    {
        for (std::thread &t : threads_) {
            t.join();
        }
    }
    int Passed() const { return passed_.load(); }
    // Waits until exactly n have passed, then checks that no more follow.
    bool PassedExactly(int n)
    {
        // Reaching n proves the lower bound and the pause after it the upper one. With n = 0 this
        // condition holds at once, so the check rests on the pause alone.
        if (!WaitFor([&] { return Passed() >= n; })) {
            return false;
        }
        std::this_thread::sleep_for(kStaysBlocked);
        return Passed() == n;
    }

private:
    std::vector<std::thread> threads_;
    std::atomic<int> passed_{0};
};

TEST(Semaphore, PermitsPassAtOnceAndTheRestBlockUntilPost)
{
    for (int initial : {0, 2}) {
        ZETO::Semaphore sem(initial);
        // One waiter more than there are permits: with initial = 2, three threads start, two pass,
        // and the third needs the Post below.
        Waiters waiters(sem, initial + 1);
        EXPECT_TRUE(waiters.PassedExactly(initial)) << "initial " << initial;
        sem.Post();
        EXPECT_TRUE(waiters.PassedExactly(initial + 1)) << "initial " << initial;
    }
}

TEST(Semaphore, EachPostReleasesExactlyOneOfManyWaiters)
{
    ZETO::Semaphore sem(0);
    Waiters waiters(sem, 8);
    EXPECT_TRUE(waiters.PassedExactly(0));
    for (int i = 0; i < 3; ++i) {
        sem.Post();
    }
    // Three permits for eight waiters let three pass; the five posted next bring the total to
    // eight, which also lets the destructor join them all.
    EXPECT_TRUE(waiters.PassedExactly(3));
    for (int i = 0; i < 5; ++i) {
        sem.Post();
    }
    EXPECT_TRUE(waiters.PassedExactly(8));
    // Permits posted with nobody waiting are kept for later Waits.
    sem.Post();
    Waiters late(sem, 1);
    EXPECT_TRUE(late.PassedExactly(1));
}

TEST(Semaphore, ManyProducersAndConsumersBalance)
{
    // Posts and Waits must match, here 4 * 2000 = 8000 of each. A single lost permit would leave a
    // consumer in Wait and the join below blocked.
    constexpr int kThreads = 4, kRounds = 2000;
    ZETO::Semaphore sem(0);
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                sem.Post();
            }
        });
        threads.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                sem.Wait();
                ++taken;
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(taken.load(), kThreads * kRounds);
}

// ---- ThreadPool ----

TEST(ThreadPool, StartResults)
{
    ZETO::ThreadPool pool("results");
    // A worker count of zero or less gives 22 and does not use up the pool's start, as the next
    // valid call succeeds. Once started, the pool answers 38, even after Stop, so it cannot be
    // restarted.
    EXPECT_EQ(pool.Start(0), 22);
    EXPECT_EQ(pool.Start(-1), 22);
    EXPECT_EQ(pool.Start(2), 0);
    EXPECT_EQ(pool.Start(2), 38);
    pool.Stop();
    pool.Stop(); // the workers are joined once
    EXPECT_EQ(pool.Start(1), 38);
}

TEST(ThreadPool, WithoutWorkersTasksRunOnTheCallersThread)
{
    ZETO::ThreadPool pool("sync");
    ASSERT_EQ(pool.Start(0), 22); // a refused Start makes no workers
    std::thread::id ranOn;
    // With no workers the task has finished when AddTask returns, so ranOn needs no
    // synchronisation.
    pool.AddTask([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(pool.GetCurTaskNum(), 0u);
    // The empty function is called on this thread too, which is why its exception reaches the
    // caller.
    EXPECT_THROW(pool.AddTask(std::function<void()>()), std::bad_function_call);
}

TEST(ThreadPool, WorkersAreNamedAfterThePool)
{
    // A new Linux thread starts with its creator's name, so this is what workers show when naming
    // them fails.
    const std::string inherited = CurrentThreadName();
    const struct {
        const char *pool;
        std::set<std::string> workers;
    } cases[] = {
        {"work", {"work0", "work1", "work2"}},
        {"pool-name-15-by", {inherited}}, // 16 bytes with the index: refused
    };
    for (const auto &c : cases) {
        ZETO::ThreadPool pool(c.pool);
        ASSERT_EQ(pool.Start(3), 0);
        // Each worker takes one task and holds it until all three are taken.
        std::mutex lock;
        // Duplicates are kept, so the size proves that three tasks ran even when all workers share
        // one name; the comparison below collapses them to distinct names.
        std::multiset<std::string> seen;
        std::atomic<int> taken{0};
        for (int i = 0; i < 3; ++i) {
            pool.AddTask([&] {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    seen.insert(CurrentThreadName());
                }
                ++taken;
                // A worker that returned early could take a second task, and another worker's name
                // would never be recorded.
                WaitFor([&] { return taken.load() == 3; });
            });
        }
        ASSERT_TRUE(WaitFor([&] { return taken.load() == 3; }));
        pool.Stop();
        EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()), c.workers) << c.pool;
        EXPECT_EQ(seen.size(), 3u);
    }
}

// Gives a worker a task that holds it until gate opens; true once the
// worker has taken it.
bool HoldAWorker(ZETO::ThreadPool &pool, Gate &gate)
{
    auto holding = std::make_shared<std::atomic<bool>>(false);
    pool.AddTask([holding, &gate] {
        *holding = true;
        gate.Pass();
    });
    return WaitFor([&] { return holding->load(); });
}

TEST(ThreadPool, OneWorkerRunsTasksInFifoOrder)
{
    ZETO::ThreadPool pool("fifo");
    ASSERT_EQ(pool.Start(1), 0);
    Gate gate;
    ASSERT_TRUE(HoldAWorker(pool, gate));
    std::vector<int> order;
    std::atomic<int> done{0};
    for (int i = 0; i < 100; ++i) {
        pool.AddTask([&, i] {
            order.push_back(i);
            ++done;
        });
    }
    EXPECT_EQ(pool.GetCurTaskNum(), 100u);
    EXPECT_FALSE(pool.Overloaded()); // no task limit
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return done.load() == 100; }));
    pool.Stop();
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
}

TEST(ThreadPool, TaskLimitBlocksProducersUntilAWorkerTakesATask)
{
    ZETO::ThreadPool pool("limit");
    pool.SetMaxPendingTasks(2);
    EXPECT_EQ(pool.GetMaxPendingTasks(), 2u);
    ASSERT_EQ(pool.Start(1), 0);
    Gate gate;
    std::atomic<int> started{0}, done{0};
    pool.AddTask([&] {
        ++started;
        gate.Pass();
        ++done;
    });
    // The held task no longer counts as pending, so the next two fill the queue to exactly the
    // limit of 2 without blocking this thread.
    ASSERT_TRUE(WaitFor([&] { return started.load() == 1; })); // the worker holds it
    pool.AddTask([&] { ++done; });
    pool.AddTask([&] { ++done; });
    EXPECT_EQ(pool.GetCurTaskNum(), 2u);
    EXPECT_TRUE(pool.Overloaded());

    std::atomic<bool> added{false};
    std::thread producer([&] {
        pool.AddTask([&] { ++done; });
        added = true;
    });
    std::this_thread::sleep_for(kStaysBlocked);
    EXPECT_FALSE(added.load());
    // The worker can now finish its task and take a queued one, which frees the slot the producer
    // waits for.
    gate.Open();
    EXPECT_TRUE(WaitFor([&] { return added.load(); }));
    producer.join();
    // The four are the held task, the two queued ones and the producer's. By then the last has
    // left the queue, so the pool is no longer overloaded.
    EXPECT_TRUE(WaitFor([&] { return done.load() == 4; }));
    EXPECT_FALSE(pool.Overloaded());
    pool.Stop();
}

TEST(ThreadPool, StopLeavesQueuedTasksUnrunAndReleasesWaitingProducers)
{
    // Every task holds a copy of this pointer, so the counter's lifetime shows whether the pool
    // still keeps any task.
    auto ran = std::make_shared<std::atomic<int>>(0);
    std::weak_ptr<std::atomic<int>> queuedTasksAlive;
    {
        ZETO::ThreadPool pool("stop");
        pool.SetMaxPendingTasks(5);
        ASSERT_EQ(pool.Start(1), 0);
        Gate gate;
        std::atomic<bool> holding{false};
        pool.AddTask([&, ran] {
            holding = true;
            gate.Pass();
            ++*ran;
        });
        ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
        for (int i = 0; i < 5; ++i) {
            pool.AddTask([ran] { ++*ran; });
        }
        std::atomic<bool> added{false};
        std::thread producer([&, ran] {
            pool.AddTask([ran] { ++*ran; });
            added = true;
        });
        std::this_thread::sleep_for(kStaysBlocked);
        EXPECT_FALSE(added.load()); // the queue is full

        // Stop joins the worker, which is still held at the gate, so it needs a thread of its own
        // while the test goes on.
        std::thread stopper([&] { pool.Stop(); });
        // Stop releases the producer: its task is queued though never run.
        EXPECT_TRUE(WaitFor([&] { return added.load(); }));
        producer.join();
        // Opened only after the producer is back: until then the worker could not free a slot, so
        // the release must have come from Stop.
        gate.Open();
        stopper.join();
        EXPECT_EQ(ran->load(), 1);
        // Five tasks filled the limit and the released producer added a sixth. The limit no longer
        // holds producers back after Stop, so the next AddTask returns as well and makes seven.
        EXPECT_EQ(pool.GetCurTaskNum(), 6u);
        pool.AddTask([ran] { ++*ran; }); // queued after Stop: never run
        EXPECT_EQ(pool.GetCurTaskNum(), 7u);
        queuedTasksAlive = ran;
        // With the test's own reference gone, only the queued tasks keep the counter alive until
        // the pool is destroyed.
        ran.reset();
    }
    // The destructor discarded the queued tasks with what they held.
    EXPECT_TRUE(queuedTasksAlive.expired());
}

// Changing the limit lets through the producers the new limit has room for,
// while the only worker is still busy: nobody else would wake them.
TEST(ThreadPool, ChangingTheLimitWakesTheProducersItLetsThrough)
{
    const struct {
        size_t newLimit;
        int released; // of three blocked producers
    } cases[] = {{0, 3}, {5, 3}, {2, 1}, {1, 0}};
    for (const auto &c : cases) {
        ZETO::ThreadPool pool("relimit");
        pool.SetMaxPendingTasks(1);
        ASSERT_EQ(pool.Start(1), 0);
        Gate gate;
        ASSERT_TRUE(HoldAWorker(pool, gate));
        pool.AddTask([] {}); // the queue is full
        std::atomic<int> added{0};
        std::vector<std::thread> producers;
        for (int i = 0; i < 3; ++i) {
            producers.emplace_back([&] {
                pool.AddTask([] {});
                ++added;
            });
        }
        std::this_thread::sleep_for(kStaysBlocked);
        EXPECT_EQ(added.load(), 0);
        pool.SetMaxPendingTasks(c.newLimit);
        EXPECT_TRUE(WaitFor([&] { return added.load() == c.released; })) << "limit " << c.newLimit;
        std::this_thread::sleep_for(kStaysBlocked);
        EXPECT_EQ(added.load(), c.released) << "limit " << c.newLimit;
        EXPECT_EQ(pool.GetCurTaskNum(), static_cast<size_t>(1 + c.released));
        gate.Open();
        EXPECT_TRUE(WaitFor([&] { return added.load() == 3; }));
        for (std::thread &producer : producers) {
            producer.join();
        }
        pool.Stop();
    }
}

// Two threads stop the pool at once, while a worker is still busy: each
// returns once the workers are joined, and no worker is joined twice.
TEST(ThreadPool, StopFromTwoThreadsAtOnce)
{
    for (int round = 0; round < 20; ++round) {
        ZETO::ThreadPool pool("twostop");
        ASSERT_EQ(pool.Start(3), 0);
        Gate busy;
        std::atomic<bool> taken{false};
        std::atomic<bool> taskDone{false};
        pool.AddTask([&] {
            taken = true;
            busy.Pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            taskDone = true;
        });
        ASSERT_TRUE(WaitFor([&] { return taken.load(); }));
        Gate go;
        std::atomic<int> returned{0};
        std::atomic<int> sawTaskDone{0};
        std::vector<std::thread> stoppers;
        for (int i = 0; i < 2; ++i) {
            stoppers.emplace_back([&] {
                go.Pass();
                pool.Stop();
                sawTaskDone += taskDone.load() ? 1 : 0;
                ++returned;
            });
        }
        go.Open();
        busy.Open();
        ASSERT_TRUE(WaitFor([&] { return returned.load() == 2; })) << "round " << round;
        for (std::thread &stopper : stoppers) {
            stopper.join();
        }
        EXPECT_EQ(sawTaskDone.load(), 2) << "a Stop returned before the workers were joined";
    }
}

// Start and Stop at once: the Stop either finds no worker (and the pool
// runs) or stops every worker Start made; it never waits for workers that
// Start told to run after Stop had told them to end. A pool that mishandles
// the overlap does so within the first few rounds; more rounds only make the
// case outlast its limit on a loaded 2-core machine under ThreadSanitizer.
TEST(ThreadPool, StartAndStopAtOnceNeverHang)
{
    for (int round = 0; round < 200; ++round) {
        ZETO::ThreadPool pool("startstop");
        std::atomic<int> ready{0};
        std::atomic<bool> stopped{false};
        std::thread starter([&] {
            ++ready;
            while (ready.load() < 2) {
            }
            pool.Start(1);
        });
        std::thread stopper([&] {
            ++ready;
            while (ready.load() < 2) {
            }
            pool.Stop();
            stopped = true;
        });
        starter.join();
        const bool returned = WaitFor([&] { return stopped.load(); }, std::chrono::seconds(5));
        if (!returned) {
            ADD_FAILURE() << "Stop hung in round " << round;
            pool.Stop(); // let the workers go: a second Stop ends them
        }
        stopper.join();
        if (!returned) {
            break;
        }
    }
}

// A task asks its pool to start while a Stop is joining its worker: it is
// told the pool has workers, and the Stop returns.
TEST(ThreadPool, ATaskStartingItsPoolDuringStopIsRefused)
{
    ZETO::ThreadPool pool("selfstart");
    ASSERT_EQ(pool.Start(1), 0);
    Gate taken;
    std::atomic<int> result{-1};
    pool.AddTask([&] {
        taken.Open();
        std::this_thread::sleep_for(kStaysBlocked); // Stop is joining by now
        result = pool.Start(1);
    });
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        taken.Pass();
        pool.Stop();
        stopped = true;
    });
    EXPECT_TRUE(WaitFor([&] { return stopped.load(); }));
    stopper.join();
    EXPECT_EQ(result.load(), 38);
}

TEST(ThreadPool, DestructorStopsARunningPool)
{
    std::atomic<int> ran{0};
    {
        ZETO::ThreadPool pool("dtor");
        ASSERT_EQ(pool.Start(2), 0);
        for (int i = 0; i < 10; ++i) {
            pool.AddTask([&] { ++ran; });
        }
        // Tasks still queued at destruction would be discarded, so all ten must have run before
        // the scope ends.
        ASSERT_TRUE(WaitFor([&] { return ran.load() == 10; }));
    }
    EXPECT_EQ(ran.load(), 10);
}

TEST(ThreadPool, TasksAddTasksToTheirOwnPool)
{
    ZETO::ThreadPool pool("nested");
    ASSERT_EQ(pool.Start(2), 0);
    std::atomic<int> ran{0};
    // A binary tree of tasks, 4 levels deep: 15 tasks in all.
    std::function<void(int)> spawn = [&](int depth) {
        ++ran;
        // Depths 0 to 3 give 1 + 2 + 4 + 8 = 15 runs. The depth is captured by value because this
        // call returns before its children run.
        if (depth < 3) {
            pool.AddTask([&, depth] { spawn(depth + 1); });
            pool.AddTask([&, depth] { spawn(depth + 1); });
        }
    };
    pool.AddTask([&] { spawn(0); });
    EXPECT_TRUE(WaitFor([&] { return ran.load() == 15; }));
    // The workers must be joined before ran and spawn go away, as both are declared after the pool
    // and are destroyed before it.
    pool.Stop();
    EXPECT_EQ(ran.load(), 15);
}

// Producer threads that each add tasksEach tasks to a pool, every task
// counting its own runs. With a gate, the producers start once it opens.
class CountedProducers {
public:
    CountedProducers(ZETO::ThreadPool &pool, int producers, int tasksEach, Gate *go = nullptr)
        : pool_(pool), runs_(static_cast<size_t>(producers * tasksEach))
    {
        for (int p = 0; p < producers; ++p) {
            threads_.emplace_back([this, p, tasksEach, go] {
                if (go != nullptr) {
                    go->Pass();
                }
                for (int i = 0; i < tasksEach; ++i) {
                    // Each task owns one counter: with tasksEach = 500, task 3 of producer 1 uses
                    // slot 503. The vector is never resized, so the references held by tasks stay
                    // valid.
                    std::atomic<int> &slot = runs_[static_cast<size_t>(p * tasksEach + i)];
                    pool_.AddTask([&slot] { ++slot; });
                    (void)pool_.Overloaded();
                }
            });
        }
    }

    // Only producers are joined here. Tasks still in the pool write to runs_, so
    // EachRanOnceAfterStop must stop the pool before this object is destroyed.
    ~CountedProducers() { Join(); }

    // Joins the producers, lets the queue drain and stops the pool; Stop
    // joins the workers, so the tasks taken last have finished too. True
    // when every task ran exactly once.
    bool EachRanOnceAfterStop()
    {
        // While producers still run, an empty queue could be just a gap between two additions.
        Join();
        const bool drained = WaitFor([this] { return pool_.GetCurTaskNum() == 0; });
        pool_.Stop();
        return drained && std::all_of(runs_.begin(), runs_.end(),
                                      [](const std::atomic<int> &n) { return n.load() == 1; });
    }

private:
    void Join()
    {
        for (std::thread &t : threads_) {
            // Join runs twice, once from the check and once from the destructor; threads already
            // joined are skipped.
            if (t.joinable()) {
                t.join();
            }
        }
    }

    ZETO::ThreadPool &pool_;
    std::vector<std::atomic<int>> runs_;
    std::vector<std::thread> threads_;
};

TEST(ThreadPool, TasksAddedWhileThePoolStartsRunOnce)
{
    // Before the first worker exists a task runs on its producer, after that
    // a worker runs it.
    ZETO::ThreadPool pool("starting");
    Gate go;
    CountedProducers producers(pool, 2, 500, &go);
    // Opened right before Start so that the additions overlap with the creation of the workers.
    go.Open();
    ASSERT_EQ(pool.Start(2), 0);
    EXPECT_TRUE(producers.EachRanOnceAfterStop());
}

TEST(ThreadPool, ManyProducersAndWorkersRunEveryTaskOnce)
{
    ZETO::ThreadPool pool("stress");
    // A limit of 16 against 8000 tasks makes producers run into a full queue, so blocking and
    // waking are exercised as well.
    pool.SetMaxPendingTasks(16);
    ASSERT_EQ(pool.Start(4), 0);
    CountedProducers producers(pool, 4, 2000);
    EXPECT_TRUE(producers.EachRanOnceAfterStop());
}

} // namespace
