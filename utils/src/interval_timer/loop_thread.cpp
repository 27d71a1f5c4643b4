#include <uvofyrofw/interval_timer.h>

#include <log_base_internal/utils_log.h>

#include <condition_variable>
#include <sys/prctl.h>

namespace ZETO {
namespace Utils {
namespace {

// The Timer whose loop runs on this thread, if any.
thread_local const Timer *g_loopOwner = nullptr;

} // namespace

// Shared by a loop thread and those waiting for it, so that neither outlives
// the other's use of it.
struct Timer::LoopEnd {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;

    void Signal()
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ended.notify_all();
    }
    bool Done()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ended.wait(lock, [this] { return done; });
    }
};

Timer::Timer(const std::string &name, int timeoutMs)
    : name_(name), timeoutMs_(timeoutMs), reactor_(std::make_unique<EventReactor>())
{
}

Timer::~Timer()
{
    // A running loop is stopped here rather than left to terminate the
    // process, and a detached one is waited for: the reactor goes with this
    // object.
    Timer::Shutdown(true);
    std::unique_lock<std::mutex> lifecycle(lifecycleMutex_);
    if (!OnLoopThread()) {
        AwaitLoopEnd(lifecycle);
    }
}

uint32_t Timer::Setup()
{
    std::unique_lock<std::mutex> lifecycle(lifecycleMutex_);
    // A loop that is still finishing cannot wait for itself to end.
    if (loop_.joinable() || OnLoopThread()) {
        return TIMER_ERR_INVALID;
    }
    // One loop at a time on the reactor: a detached one ends first (it was
    // woken by its Shutdown).
    AwaitLoopEnd(lifecycle);
    if (loop_.joinable()) {
        return TIMER_ERR_INVALID; // another Setup came first meanwhile
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        CancelWakeUp();
    }
    auto loopEnd = std::make_shared<LoopEnd>();
    reactor_->SwitchOn();
    loop_ = std::thread([this, loopEnd] {
        MainLoop();
        // Nothing of this Timer is touched after this point.
        loopEnd->Signal();
    });
    loopEnd_ = std::move(loopEnd);
    return TIMER_OK;
}

void Timer::Shutdown(bool useJoin)
{
    std::unique_lock<std::mutex> lifecycle(lifecycleMutex_);
    if (!loop_.joinable()) {
        return;
    }
    reactor_->SwitchOff();
    bool detach = !useJoin;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (timeoutMs_ == -1 && byInterval_.empty()) {
            UTILS_LOGI("no event for epoll wait, use detach to shutdown");
            detach = true;
        }
        // Every form wakes the wait, so the loop ends promptly whatever the
        // timeout and the intervals registered.
        WakeLoop();
    }
    std::thread loop = std::move(loop_);
    const std::shared_ptr<LoopEnd> loopEnd = loopEnd_;
    // Joined or waited for without the lifecycle lock: a callback that is
    // still running may call Setup or Shutdown itself.
    lifecycle.unlock();
    if (OnLoopThread()) {
        loop.detach(); // called by a callback: the loop ends once it returns
    } else if (detach) {
        loop.detach();
        if (useJoin) {
            loopEnd->Wait();
        }
    } else {
        loop.join();
    }
}

void Timer::MainLoop()
{
    g_loopOwner = this;
    prctl(PR_SET_NAME, name_.c_str(), 0, 0, 0);
    if (reactor_->SetUp() == TIMER_OK) {
        reactor_->RunLoop(timeoutMs_);
    }
    // Under the lock, so that a timer registered meanwhile is either taken
    // out of epoll and marked withdrawn, or armed for the next loop.
    std::lock_guard<std::mutex> lock(mutex_);
    reactor_->CleanUp();
    for (const auto &recorded : fdIntervals_) {
        withdrawnFds_.insert(recorded.first);
    }
}

void Timer::WakeLoop()
{
    CancelWakeUp();
    int fd = -1;
    if (reactor_->ScheduleTimer([](int) {}, 0, fd, true) == TIMER_OK) {
        wakeFd_ = fd;
    }
}

void Timer::CancelWakeUp()
{
    if (wakeFd_ != -1) {
        reactor_->CancelTimer(wakeFd_);
        wakeFd_ = -1;
    }
}

void Timer::AwaitLoopEnd(std::unique_lock<std::mutex> &lifecycle)
{
    while (loopEnd_ != nullptr && !loopEnd_->Done()) {
        const std::shared_ptr<LoopEnd> loopEnd = loopEnd_;
        lifecycle.unlock();
        loopEnd->Wait();
        lifecycle.lock();
    }
}

bool Timer::OnLoopThread() const
{
    return g_loopOwner == this;
}

} // namespace Utils
} // namespace ZETO
