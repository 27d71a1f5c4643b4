#include <uvofyrofw/interval_timer.h>

#include <log_base_internal/utils_log.h>

#include <cerrno>
#include <condition_variable>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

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
    if (wakeUp_ != nullptr) {
        wakeUp_->DisableAll();
        wakeUp_.reset();
        close(wakeFd_);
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
    const uint32_t wakeUp = MakeWakeUp();
    if (wakeUp != TIMER_OK) {
        return wakeUp;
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
        // An earlier Shutdown took the loop thread, which may still be in a
        // callback: a joining one waits for that loop (not a later one).
        const std::shared_ptr<LoopEnd> loopEnd = loopEnd_;
        lifecycle.unlock();
        if (useJoin && loopEnd != nullptr && !OnLoopThread()) {
            loopEnd->Wait();
        }
        return;
    }
    reactor_->SwitchOff();
    bool detach = !useJoin;
    if (timeoutMs_ == -1) {
        // Nothing registered would end an endless wait: said at info level,
        // and the loop is detached (a joining Shutdown still waits for it).
        std::lock_guard<std::mutex> lock(mutex_);
        if (byInterval_.empty()) {
            UTILS_LOGI("no event for epoll wait, use detach to shutdown");
            detach = true;
        }
    }
    // Every form wakes the wait, so the loop ends promptly whatever the
    // timeout and the intervals registered.
    WakeLoop();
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

uint32_t Timer::MakeWakeUp()
{
    if (wakeUp_ != nullptr) {
        return TIMER_OK; // kept from an earlier Setup
    }
    // The loop's reactor needs its epoll instance to take the wake-up.
    const uint32_t ready = reactor_->SetUp();
    if (ready != TIMER_OK) {
        return ready;
    }
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd == -1) {
        UTILS_LOGE("%{public}s: cannot make the wake-up of the loop, errno %{public}d", "Setup", errno);
        return TIMER_ERR_FAILED;
    }
    auto wakeUp = std::make_shared<EventHandler>(fd, reactor_.get());
    wakeUp->SetReadAction([fd] {
        uint64_t count = 0;
        (void)read(fd, &count, sizeof count);
    });
    if (wakeUp->EnableRead() != TIMER_OK) {
        wakeUp->DisableAll(); // out of the demultiplexer's map again
        close(fd);
        return TIMER_ERR_FAILED;
    }
    wakeUp_ = std::move(wakeUp);
    wakeFd_ = fd;
    return TIMER_OK;
}

void Timer::WakeLoop()
{
    const uint64_t one = 1;
    (void)write(wakeFd_, &one, sizeof one);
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
