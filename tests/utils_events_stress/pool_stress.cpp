/*
 * Drives one ZETO::ThreadPool with random calls and keeps counts of its own to judge the answers.
 * A task gets a slot in runs_ and a place in submitted_ before AddTask sees it; RunTask then
 * raises begun_, the slot and at last finished_. CheckQueue holds the pool's queue length against
 * these counts during the run, while Start and Stop follow the pool's state through starts_,
 * stopping_ and stopReturned_. Finish comes last, once no driver calls Step any more, and settles
 * the account slot by slot.
 */
#include "pool_stress.h"

#include "bounded_wait.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace events_stress {
namespace {

// A driver's task has depth 0, may add one of depth 1, and that one may add one of depth 2, where
// depth < kDeepest fails: a chain ends after three tasks.
constexpr int kDeepest = 2; // tasks added by tasks, at most this deep

} // namespace

void PoolStress::Step(Rng &rng, bool controller, bool late, InFlight::Scope &op)
{
    if (controller || Chance(rng, 10)) {
        switch (Pick(rng, 6)) {
        case 0:
            op.Name("pool Start");
            Start(1 + Pick(rng, 3));
            return;
        case 1:
        case 2:
            op.Name("pool SetMaxPendingTasks");
            pool_.SetMaxPendingTasks(Pick(rng, 4));
            return;
        case 3:
            if (late && stopLate_ && Chance(rng, 5)) {
                op.Name("pool Stop");
                Stop();
            }
            return;
        default:
            op.Name("pool GetCurTaskNum");
            CheckQueue();
            (void)pool_.Overloaded();
            return;
        }
    }
    op.Name("pool AddTask");
    Submit(rng, 0);
}

void PoolStress::Submit(Rng &rng, int depth)
{
    std::atomic<int> *runs = nullptr;
    {
        // Guards only the growth of the deque. It must be free again before AddTask, which may
        // wait for room, since tasks on the workers take it too when they add tasks.
        std::lock_guard<std::mutex> lock(tasksLock_);
        runs = &runs_.emplace_back(0);
    }
    // Counted before AddTask: otherwise a task could already be queued while submitted_ lacked it,
    // and CheckQueue would report an excess that is none.
    ++submitted_;
    const uint64_t seed = rng();
    pool_.AddTask([this, runs, seed, depth] { RunTask(*runs, seed, depth); });
}

void PoolStress::RunTask(std::atomic<int> &runs, uint64_t seed, int depth)
{
    ++begun_;
    if (stopReturned_.load()) {
        violations_.Add("pool: a task ran after Stop returned");
    }
    if (++runs != 1) {
        violations_.Add("pool: a task ran twice");
    }
    Rng rng(seed);
    if (!quiet_.load()) {
        switch (Pick(rng, 6)) {
        case 0:
            if (depth < kDeepest) {
                Submit(rng, depth + 1);
            }
            break;
        case 1:
            pool_.SetMaxPendingTasks(Pick(rng, 4));
            break;
        case 2:
            CheckQueue();
            break;
        default:
            break;
        }
    }
    ++finished_;
}

void PoolStress::Start(uint32_t workers)
{
    // Read before the call, so that a Stop arriving while Start runs is not held against it.
    const bool stopping = stopping_.load();
    const int result = pool_.Start(static_cast<int>(workers));
    if (result == 0 && ++starts_ > 1) {
        violations_.Add("pool: Start succeeded twice");
    }
    if (result != 0 && result != 38) {
        violations_.Add("pool: Start returned " + std::to_string(result));
    }
    if (result == 0 && stopping) {
        violations_.Add("pool: Start succeeded after a Stop of the started pool");
    }
}

void PoolStress::Stop()
{
    // Only a Stop of a started pool ends it: one before Start does nothing.
    const bool started = starts_.load() > 0;
    stopping_ = stopping_.load() || started;
    pool_.Stop();
    if (started) {
        // Set only now, as tasks may still run while Stop waits for the workers.
        stopReturned_ = true;
    }
}

void PoolStress::CheckQueue()
{
    // Read in this order, queued can only be overestimated by the bound.
    const size_t begun = begun_.load();
    const size_t queued = pool_.GetCurTaskNum();
    const size_t submitted = submitted_.load();
    // With 3 begun and 10 submitted, at most 7 may be queued. A task begun after the first read
    // still counts as waiting, and one added after the second raises submitted, so both only
    // loosen the bound.
    if (queued > submitted - begun) {
        violations_.Add("pool: " + std::to_string(queued) + " tasks queued, but only " +
                        std::to_string(submitted - begun) + " added and not begun");
    }
}

void PoolStress::Finish()
{
    quiet_ = true;
    pool_.SetMaxPendingTasks(0);
    const bool wasStopped = stopping_.load();
    if (!wasStopped) {
        Start(2);
        // A task counts one it adds in submitted_ before it counts itself in finished_, so the
        // totals stay apart while such a child is outstanding.
        if (!Eventually([this] { return finished_.load() == submitted_.load(); })) {
            violations_.Add("pool: tasks of a running pool did not all run in time");
        }
    }
    // Two Stops at once, while a worker is still busy with a task.
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    if (!wasStopped) {
        auto busy = std::make_shared<std::promise<void>>();
        auto taken = busy->get_future();
        std::atomic<int> *runs = nullptr;
        {
            std::lock_guard<std::mutex> lock(tasksLock_);
            runs = &runs_.emplace_back(0);
        }
        ++submitted_;
        pool_.AddTask([this, runs, busy, started] {
            busy->set_value();
            started.wait();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Entered after the sleep: had a Stop returned without waiting for this worker,
            // RunTask would find stopReturned_ set and report it.
            RunTask(*runs, 0, 0);
        });
        if (taken.wait_for(kWaitBound) != std::future_status::ready) {
            violations_.Add("pool: a last task was not taken in time");
        }
    }
    auto other = std::async(std::launch::async, [this, started] {
        started.wait();
        Stop();
    });
    go.set_value();
    Stop();
    if (!EndsInTime(other)) {
        violations_.Add("pool: a second Stop at once did not return in time");
        return;
    }
    std::lock_guard<std::mutex> lock(tasksLock_);
    size_t ran = 0;
    for (const std::atomic<int> &runs : runs_) {
        ran += static_cast<size_t>(runs.load());
        if (!wasStopped && runs.load() != 1) {
            violations_.Add("pool: a task of a pool never stopped did not run");
        }
    }
    // Nothing may get lost: of 10 tasks added with 7 run, exactly 3 must still be queued.
    if (ran + pool_.GetCurTaskNum() != runs_.size()) {
        violations_.Add("pool: " + std::to_string(runs_.size()) + " tasks added, " + std::to_string(ran) +
                        " ran and " + std::to_string(pool_.GetCurTaskNum()) + " are queued");
    }
}

} // namespace events_stress
