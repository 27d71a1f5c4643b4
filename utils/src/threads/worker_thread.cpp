#include <uvofyrofw/worker_thread.h>

namespace ZETO {
namespace {

// The handle of a Thread without a worker: all bits set.
const pthread_t kNoThread = static_cast<pthread_t>(-1);

} // namespace

Thread::Thread() : handle_(kNoThread), status_(THREAD_OK), exitPending_(false), running_(false) {}

Thread::~Thread() = default;

ThreadResult Thread::Start(const std::string &name, int priority, size_t stackSize)
{
    // The lock is held while the thread is created, so the worker sees the
    // flags only after its handle is stored.
    std::lock_guard<std::mutex> guard(lock_);
    if (running_) {
        return THREAD_ALREADY_RUNNING;
    }
    status_ = THREAD_OK;
    exitPending_ = false;
    handle_ = kNoThread;
    running_ = true;

    ThreadParam param;
    param.entryRoutine = &Thread::ThreadStart;
    param.argument = this;
    param.priority = priority;
    param.name = name;
    if (!CreatePThread(param, stackSize, &handle_)) {
        status_ = THREAD_CREATE_FAILED;
        running_ = false;
        handle_ = kNoThread;
        return THREAD_CREATE_FAILED;
    }
    return THREAD_OK;
}

int Thread::ThreadStart(void *self)
{
    Thread *thread = static_cast<Thread *>(self);
    std::unique_lock<std::mutex> lock(thread->lock_, std::defer_lock);
    if (thread->ReadyToWork()) {
        lock.lock();
        bool stop = thread->exitPending_;
        while (!stop) {
            lock.unlock();
            const bool more = thread->Run();
            lock.lock();
            stop = !more || thread->exitPending_;
        }
    } else {
        lock.lock();
    }
    // The owner may destroy the object as soon as NotifyExitSync sees the
    // worker finished, so nothing touches it after the lock is released.
    thread->exitPending_ = true;
    thread->running_ = false;
    thread->handle_ = kNoThread;
    thread->exitSignal_.notify_all();
    return 0;
}

ThreadResult Thread::NotifyExitSync()
{
    std::unique_lock<std::mutex> lock(lock_);
    if (pthread_equal(handle_, pthread_self()) != 0) {
        return THREAD_CALLED_FROM_SELF;
    }
    exitPending_ = true;
    exitSignal_.wait(lock, [this] { return !running_; });
    exitPending_ = false;
    return status_;
}

void Thread::NotifyExitAsync()
{
    std::lock_guard<std::mutex> guard(lock_);
    exitPending_ = true;
}

bool Thread::ReadyToWork()
{
    return true;
}

bool Thread::IsExitPending() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return exitPending_;
}

bool Thread::IsRunning() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return running_;
}

} // namespace ZETO
