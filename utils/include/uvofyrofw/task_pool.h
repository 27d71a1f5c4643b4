// A counting semaphore, and a pool of named worker threads that run tasks
// from one first-in, first-out queue, optionally bounded so that producers
// wait for room. Nothing here logs.
#ifndef UVOFYROFW_TASK_POOL_H
#define UVOFYROFW_TASK_POOL_H

#include <uvofyrofw/export.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ZETO {

// Each Post wakes at most one blocked Wait, and exactly one when a waiter is
// blocked; a spurious wake-up never lets a waiter through without a Post.
class UVO_EXPORT Semaphore {
public:
    // A semaphore holding value permits.
    explicit Semaphore(int value = 1);
    Semaphore(const Semaphore &) = delete;
    Semaphore &operator=(const Semaphore &) = delete;

    // Takes one permit, blocking while none is available.
    void Wait();
    // Returns one permit and wakes one blocked waiter if there is one.
    void Post();

private:
    int32_t count_; // permits; below 0, minus the number of blocked waiters
    std::mutex lock_;
    std::condition_variable wakeUp_;
    int32_t wakeups_ = 0; // Posts granted to blocked waiters and not yet taken
};

// Workers are std::threads named <name><index> (pool0, pool1, ...); a name
// longer than the platform's 15 bytes is refused and the worker keeps the
// name it inherited. Tasks run without the pool's lock held, so a task may
// add tasks to its own pool. Stop and the destructor must not be called from
// one of the pool's own tasks: they join the workers.
class UVO_EXPORT ThreadPool {
public:
    // A pool without workers; name prefixes its workers' names.
    explicit ThreadPool(const std::string &name = std::string());
    virtual ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    // Starts threadsNum workers: 0 on success, 38 (ENOSYS) when the pool
    // already has workers (also after Stop: a pool is started once), 22
    // (EINVAL) when threadsNum is below 1.
    int Start(int threadsNum);

    // Stops the workers and joins them. Each finishes the task it runs, one
    // may take one more; the other queued tasks are never run. Producers
    // waiting for room return, queueing their task. Any number of threads
    // may call it at once: each returns once every worker is joined, and a
    // call after that does nothing.
    void Stop();

    // Without workers (never started) runs task on the calling thread before
    // returning; an empty task then throws std::bad_function_call. Otherwise
    // queues task, first waiting while a task limit is set and reached.
    void AddTask(const std::function<void()> &task);

    // Queued tasks, read under the lock.
    size_t GetCurTaskNum();

    // True when a task limit is set and the queue holds that many tasks;
    // read without the lock, so only a hint.
    bool Overloaded() const;

    // The most tasks the queue may hold; 0 (the initial value) means no limit.
    // Producers waiting for room that the new limit lets through go on.
    void SetMaxPendingTasks(size_t limit)
    {
        std::lock_guard<std::mutex> guard(lock_);
        taskLimit_.store(limit);
        roomAvailable_.notify_all();
    }
    size_t GetMaxPendingTasks() const { return taskLimit_.load(); }
    // The name given at construction.
    const std::string &GetName() const { return name_; }

private:
    void WorkInThread();
    std::function<void()> ScheduleTask();

    std::string name_;
    // Start and Stop: held while the workers vector is filled or joined.
    std::mutex workersLock_;
    std::mutex lock_;
    std::condition_variable taskAvailable_;
    std::condition_variable roomAvailable_;
    std::vector<std::thread> workers_;
    std::deque<std::function<void()>> queue_;
    std::atomic<size_t> taskLimit_{0};
    std::atomic<bool> running_{false};
    std::atomic<size_t> queuedHint_{0};   // queue_.size(), written under the lock
    std::atomic<bool> hasWorkers_{false}; // !workers_.empty(), for AddTask
};

} // namespace ZETO

#endif
