#include <uvofyrofw/task_pool.h>

#include <cerrno>
#include <pthread.h>
#include <utility>

namespace ZETO {

ThreadPool::ThreadPool(const std::string &name) : name_(name) {}

ThreadPool::~ThreadPool()
{
    if (running_.load()) {
        Stop();
    }
}

int ThreadPool::Start(int threadsNum)
{
    // Without the lock once there are workers: a task of this pool may ask
    // while a Stop holds the lock to join it.
    if (hasWorkers_.load()) {
        return ENOSYS;
    }
    std::lock_guard<std::mutex> workers(workersLock_);
    if (!workers_.empty()) {
        return ENOSYS;
    }
    if (threadsNum < 1) {
        return EINVAL;
    }
    running_.store(true);
    workers_.reserve(static_cast<size_t>(threadsNum));
    for (int i = 0; i < threadsNum; ++i) {
        std::thread worker([this] { WorkInThread(); });
        // A name the platform refuses (over 15 bytes) leaves the inherited one.
        (void)pthread_setname_np(worker.native_handle(), (name_ + std::to_string(i)).c_str());
        workers_.push_back(std::move(worker));
        hasWorkers_.store(true);
    }
    return 0;
}

void ThreadPool::Stop()
{
    // Taken first: a Start under way finishes before its workers are told
    // to end, and a second caller waits here until every worker is joined.
    std::lock_guard<std::mutex> workers(workersLock_);
    {
        std::lock_guard<std::mutex> guard(lock_);
        running_.store(false);
        taskAvailable_.notify_all();
        roomAvailable_.notify_all();
    }
    for (std::thread &worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

void ThreadPool::AddTask(const std::function<void()> &task)
{
    // Producers may run while Start fills the workers vector: they read
    // this flag instead of the vector.
    if (!hasWorkers_.load()) {
        task();
        return;
    }
    std::unique_lock<std::mutex> lock(lock_);
    // Once stopped, nobody makes room any more: queue without waiting.
    roomAvailable_.wait(lock, [this] {
        const size_t limit = taskLimit_.load();
        return limit == 0 || queue_.size() < limit || !running_.load();
    });
    queue_.push_back(task);
    queuedHint_.store(queue_.size(), std::memory_order_relaxed);
    taskAvailable_.notify_one();
}

size_t ThreadPool::GetCurTaskNum()
{
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.size();
}

bool ThreadPool::Overloaded() const
{
    // Reads a copy of the queue size without the lock, so the answer may already be out of date.
    const size_t limit = taskLimit_.load();
    return limit != 0 && queuedHint_.load(std::memory_order_relaxed) >= limit;
}

std::function<void()> ThreadPool::ScheduleTask()
{
    std::unique_lock<std::mutex> lock(lock_);
    taskAvailable_.wait(lock, [this] { return !queue_.empty() || !running_.load(); });
    // Stays empty when Stop ended the wait with nothing queued; WorkInThread tests for that before
    // calling it.
    std::function<void()> task;
    if (!queue_.empty()) {
        task = std::move(queue_.front());
        queue_.pop_front();
        queuedHint_.store(queue_.size(), std::memory_order_relaxed);
        if (taskLimit_.load() != 0) {
            roomAvailable_.notify_one();
        }
    }
    return task;
}

void ThreadPool::WorkInThread()
{
    while (running_.load()) {
        std::function<void()> task = ScheduleTask();
        if (task) {
            task();
        }
    }
}

} // namespace ZETO
