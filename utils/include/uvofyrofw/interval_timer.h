// Callbacks run after an interval in milliseconds, once or periodically, on
// one background thread of the timer's own. All periodic registrations of
// one interval share one timerfd, released with the last of them; each
// one-shot registration has its own. A periodic interval of 0 has no period:
// it runs once, at once, and shares its timerfd with no other registration.
// Timer ids come from one counter shared by every Timer of the process and
// are never 0, 0xFFFFFFFF or TIMER_ERR_FAILED.
//
// Lifecycle: Setup starts the loop thread; Shutdown stops it, promptly (it
// wakes a waiting loop through an eventfd made by the first Setup) and either
// joins it or lets it finish by itself; the destructor shuts a running timer
// down and waits for a loop still finishing, so a Timer may be destroyed
// right after either form of Shutdown. Register and Unregister work in any
// state, from any thread.
//
// A registration serves one loop: when the loop ends, its timers leave
// epoll. Registrations made before a loop has ended (a Shutdown(false)
// returns before that) never run after a later Setup (they stay registered,
// holding their timerfds, until unregistered or the Timer goes), while
// those made before the first Setup, or after a Shutdown(true) returned,
// run in the next loop. No callback starts once Shutdown has switched the
// loop off; a one-shot whose expiry the loop meets then is dropped without
// running.
//
// Rules for users:
// - Callbacks run one after another on the loop thread without the timer's
//   lock: they may Register, Unregister and Shutdown (a Shutdown there lets
//   the loop end once the callback returns), but must not destroy the Timer.
// - An id unregistered before its turn in the current expiry is not called
//   any more. Unregister from another thread does not wait for the loop:
//   the callback may be running, or about to start, when it returns there;
//   whatever the callback uses must stay alive until it has run (own it in
//   the callback, or unregister on the loop thread).
#ifndef UVOFYROFW_INTERVAL_TIMER_H
#define UVOFYROFW_INTERVAL_TIMER_H

#include <uvofyrofw/export.h>
#include <uvofyrofw/timer_reactor.h>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ZETO {
namespace Utils {

// Runs callbacks after intervals on a loop thread of its own, as described
// above.
class UVO_EXPORT Timer {
public:
    // name: the loop thread's name (the kernel keeps 15 bytes). timeoutMs:
    // how long each wait of the loop may last; -1 waits without limit.
    explicit Timer(const std::string &name, int timeoutMs = -1);
    virtual ~Timer();
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    // Starts the loop thread: TIMER_OK, TIMER_ERR_INVALID when one runs
    // (also when called by a callback of a loop that is finishing), or
    // TIMER_ERR_FAILED (TIMER_ERR_EPOLL) when the first Setup can make no
    // eventfd (epoll instance) for Shutdown to wake the loop with. A loop
    // detached by an earlier Shutdown is waited for first. Throws
    // std::system_error when no thread can be started.
    virtual uint32_t Setup();
    // Stops the loop thread: with useJoin, returns once the loop has ended
    // (no callback runs any more), except when called by a callback, also
    // when another Shutdown took the thread first; without, lets the loop
    // finish on its own. Nothing to do before Setup.
    virtual void Shutdown(bool useJoin);

    // Runs callback after interval ms, once or every interval ms: the timer
    // id, or TIMER_ERR_FAILED when no timer could be armed.
    uint32_t Register(const std::function<void()> &callback, uint32_t interval, bool once);
    // Removes a registration; unknown ids are ignored.
    void Unregister(uint32_t timerId);

private:
    struct TimerEntry {
        uint32_t timerId;
        uint32_t interval;
        std::function<void()> callback;
        bool once;
        int timerFd;
    };
    using EntryList = std::list<std::shared_ptr<TimerEntry>>;

    void MainLoop();
    void OnTimer(int timerFd);
    virtual uint32_t DoRegister(const std::function<void(int)> &callback, uint32_t interval, bool once,
                                int &timerFd);
    virtual void DoUnregister(uint32_t interval);
    void DoTimerListCallback(const std::function<void(int)> &callback, int timerFd);
    uint32_t GetValidId(uint32_t timerId) const;
    int GetTimerFd(uint32_t interval);
    void EraseUnusedTimerId(uint32_t interval, const std::vector<uint32_t> &unusedIds);

    // With the lock held.
    UVO_LOCAL uint32_t TakeId();
    // Cancels fd's reactor timer unless an entry of entries still uses it.
    UVO_LOCAL void ReleaseIfUnused(const EntryList &entries, int fd);
    // With the lifecycle lock held: the eventfd whose signal ends a wait of
    // the loop, made once (TIMER_OK) and kept until destruction.
    UVO_LOCAL uint32_t MakeWakeUp();
    UVO_LOCAL void WakeLoop();
    // Takes the lock.
    UVO_LOCAL bool IsRegistered(const std::shared_ptr<TimerEntry> &entry);
    // Waits, with the lifecycle lock released meanwhile, until no loop
    // thread of this timer is left.
    UVO_LOCAL void AwaitLoopEnd(std::unique_lock<std::mutex> &lifecycle);
    UVO_LOCAL bool OnLoopThread() const;

    std::map<uint32_t, EntryList> byInterval_;
    std::map<uint32_t, std::shared_ptr<TimerEntry>> byId_;
    std::string name_;
    int timeoutMs_;
    std::thread loop_;
    std::unique_ptr<EventReactor> reactor_;
    std::map<int, uint32_t> fdIntervals_;
    // Descriptors of fdIntervals_ that the end of a loop took out of epoll:
    // they never fire again, so no new registration shares them.
    std::set<int> withdrawnFds_;
    std::mutex mutex_; // the maps and withdrawnFds_
    // Setup, Shutdown and the destructor, with loopEnd_ and the wake-up;
    // never held while waiting for the loop thread, whose callbacks may call
    // Setup and Shutdown.
    std::mutex lifecycleMutex_;
    struct LoopEnd;
    std::shared_ptr<LoopEnd> loopEnd_; // of the last loop thread started
    std::shared_ptr<EventHandler> wakeUp_;
    int wakeFd_ = -1;
};

} // namespace Utils
} // namespace ZETO

#endif
