// The thread pool under random operations: drivers start it, add counted
// tasks, change its limit and stop it; tasks add tasks and change the limit
// themselves. Promises checked: no task runs twice or after a Stop of the
// started pool returned, the queue never holds more than was added and not
// begun, every Stop returns once the workers are joined, and every task
// added either ran once or is still queued in a stopped pool.
#ifndef UVO_TESTS_UTILS_EVENTS_STRESS_POOL_STRESS_H
#define UVO_TESTS_UTILS_EVENTS_STRESS_POOL_STRESS_H

#include "stress_support.h"

#include <uvofyrofw/task_pool.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace events_stress {

class PoolStress {
public:
    // stopLate: the pool may be stopped late in the run (in its last fifth).
    PoolStress(Violations &violations, bool stopLate) : violations_(violations), stopLate_(stopLate) {}

    // One random operation. The controller never adds tasks, so that it is
    // always free to lift a limit that producers and tasks wait on.
    void Step(Rng &rng, bool controller, bool late, InFlight::Scope &op);
    size_t TasksBegun() const { return begun_.load(); }
    // Removes the task limit.
    void LiftLimit() { pool_.SetMaxPendingTasks(0); }
    // Lets the queue drain (unless the pool was stopped), stops the pool
    // from two threads at once and checks every task's account.
    void Finish();

private:
    void Submit(Rng &rng, int depth);
    void RunTask(std::atomic<int> &runs, uint64_t seed, int depth);
    void Start(uint32_t workers);
    void Stop();
    void CheckQueue();

    Violations &violations_;
    const bool stopLate_;
    ZETO::ThreadPool pool_{"stress_pool"};
    std::mutex tasksLock_;
    std::deque<std::atomic<int>> runs_; // one a task; a deque keeps their places
    std::atomic<size_t> submitted_{0};
    std::atomic<size_t> begun_{0};
    std::atomic<size_t> finished_{0};
    std::atomic<int> starts_{0};            // Starts that returned 0
    std::atomic<bool> stopping_{false};     // a Stop of the started pool was called
    std::atomic<bool> stopReturned_{false}; // and has returned
    std::atomic<bool> quiet_{false};        // tasks do nothing more
};

} // namespace events_stress

#endif
