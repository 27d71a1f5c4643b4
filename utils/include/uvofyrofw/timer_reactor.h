// A small epoll event loop with timerfd timers, the engine of
// ZETO::Utils::Timer. EventHandler watches one descriptor for reading;
// EventDemultiplexer owns the epoll instance and the registered handlers;
// EventReactor loops around it while two flags hold it there and makes
// timers; TimerEventHandler is a handler whose descriptor is a timerfd armed
// for an interval in milliseconds, once or periodically.
//
// Locks: the reactor's lock guards its timer list, the demultiplexer's lock
// its handler map; the reactor's lock is taken before the demultiplexer's
// (and a Timer's own lock before both).
//
// Rules for users:
// - Handlers are owned through std::shared_ptr: registering one that is not
//   (EnableRead, UpdateEventHandler) throws std::bad_weak_ptr.
// - Callbacks run on the loop thread without any lock, so they may register,
//   remove and cancel handlers and timers. The demultiplexer keeps every
//   handler of a dispatch alive until its callback returns, and a handler
//   removed before its turn in that dispatch is not called any more. Removing
//   a handler (or cancelling a timer) from another thread does not wait for
//   the loop: its callback may be running, or about to start, when the call
//   returns there; whatever the callback uses beyond the handler itself must
//   stay alive until the loop has moved on.
#ifndef UVOFYROFW_TIMER_REACTOR_H
#define UVOFYROFW_TIMER_REACTOR_H

#include <uvofyrofw/export.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace ZETO {
namespace Utils {

// Interest of a handler.
inline constexpr uint32_t INTEREST_NONE = 0;
inline constexpr uint32_t INTEREST_READ = 1;

// Result codes of the reactor and of Timer: 0x10000 plus a POSIX error number.
inline constexpr uint32_t TIMER_OK = 0;
inline constexpr uint32_t TIMER_ERR_EPOLL = 0x10009;   // 0x10000 + EBADF: no epoll instance
inline constexpr uint32_t TIMER_ERR_FAILED = 0x1000B;  // 0x10000 + EAGAIN: a call failed or was refused
inline constexpr uint32_t TIMER_ERR_INVALID = 0x10016; // 0x10000 + EINVAL: bad argument or state

class EventReactor;

// One watched descriptor.
class UVO_EXPORT EventHandler : public std::enable_shared_from_this<EventHandler> {
public:
    // A handler of fd (owned by the caller) in reactor, interested in nothing.
    EventHandler(int fd, EventReactor *reactor);
    virtual ~EventHandler();
    EventHandler(const EventHandler &) = delete;
    EventHandler &operator=(const EventHandler &) = delete;

    // Change the interest, then Update. Each returns the result of the
    // registration (TIMER_OK without a reactor: nothing to register).
    uint32_t EnableRead();
    uint32_t DisableAll();
    // Brings the reactor's registration in line with the interest.
    uint32_t Update();
    // Runs the read callback when bit 0 (EPOLLIN) of events is set.
    void HandleEvents(uint32_t events);

    // The descriptor, interest and reactor, and the read callback.
    int GetFd() const { return fd_; }
    uint32_t GetInterest() const { return events_.load(std::memory_order_relaxed); }
    EventReactor *GetReactor() const { return reactor_; }
    void SetReadAction(const std::function<void()> &action) { readAction_ = action; }

protected:
    // For handlers that make their descriptor after construction.
    void SetFd(int fd) { fd_ = fd; }

private:
    int fd_;
    std::atomic<uint32_t> events_{INTEREST_NONE};
    EventReactor *reactor_;
    std::function<void()> readAction_;
};

// The epoll backend of EventReactor: one handler per descriptor.
class UVO_EXPORT EventDemultiplexer {
public:
    // epoll_create1(EPOLL_CLOEXEC); StartUp retries when that failed.
    EventDemultiplexer();
    virtual ~EventDemultiplexer();
    EventDemultiplexer(const EventDemultiplexer &) = delete;
    EventDemultiplexer &operator=(const EventDemultiplexer &) = delete;

    // TIMER_OK with an epoll instance, TIMER_ERR_EPOLL when none can be made.
    uint32_t StartUp();
    // Closes the epoll instance.
    void CleanUp();
    // One wait of at most timeout ms (-1: no limit), then the callbacks of
    // the ready handlers, in the order epoll reported them.
    void Polling(int timeout);
    // Registers, re-registers or (for INTEREST_NONE) removes the handler of
    // its descriptor. TIMER_ERR_FAILED when another handler holds the
    // descriptor or epoll refused (the map change stays).
    uint32_t UpdateEventHandler(EventHandler *handler);
    // One epoll_ctl for the handler's descriptor and interest.
    uint32_t Update(int operation, EventHandler *handler);

    // The interest bits as epoll's, and back.
    static uint32_t Reactor2Epoll(uint32_t events);
    static uint32_t Epoll2Reactor(uint32_t epollEvents);

private:
    UVO_LOCAL bool StillRegistered(const std::shared_ptr<EventHandler> &handler);

    int epollFd_;
    int maxEvents_ = 8; // doubled whenever a wait fills the buffer
    std::recursive_mutex mutex_;
    std::map<int, std::shared_ptr<EventHandler>> handlers_;
};

class TimerEventHandler;

// The event loop of Timer: timers on an EventDemultiplexer.
class UVO_EXPORT EventReactor {
public:
    EventReactor();
    virtual ~EventReactor();
    EventReactor(const EventReactor &) = delete;
    EventReactor &operator=(const EventReactor &) = delete;

    // Readies the demultiplexer; sets loop ready on TIMER_OK.
    uint32_t SetUp();
    // Takes every timer out of epoll; the timer list stays.
    void CleanUp();
    // Waits of timeout ms each while loop ready and the switch are set, then
    // clears loop ready: SwitchOff takes effect at the next wake-up.
    void RunLoop(int timeout) const;
    // The switch that RunLoop runs under, and the two flags.
    void SwitchOn();
    void SwitchOff();
    bool IsLoopReady() const { return loopReady_.load(); }
    bool IsSwitchedOn() const { return switch_.load(); }

    // Makes and arms a timer of interval ms whose expiries call callback with
    // its descriptor, written to timerFd on TIMER_OK. TIMER_ERR_INVALID
    // without a timerfd, TIMER_ERR_FAILED when arming or registering failed.
    uint32_t ScheduleTimer(const std::function<void(int)> &callback, uint32_t interval, int &timerFd,
                           bool once);
    // Removes the timer of this descriptor (unknown descriptors are ignored);
    // its descriptor closes once no dispatch holds it.
    void CancelTimer(int timerFd);
    // Forwards a handler of this reactor to the demultiplexer.
    uint32_t UpdateEventHandler(EventHandler *handler);

private:
    mutable std::atomic<bool> loopReady_{false};
    std::atomic<bool> switch_{false};
    std::unique_ptr<EventDemultiplexer> demultiplexer_;
    std::recursive_mutex mutex_;
    std::list<std::shared_ptr<TimerEventHandler>> timers_;
};

// A timerfd (CLOCK_MONOTONIC) armed for interval ms from Initialize on.
class UVO_EXPORT TimerEventHandler : public EventHandler {
public:
    // A timer of reactor, not yet armed: its timerfd is made here.
    TimerEventHandler(EventReactor *reactor, uint32_t interval, bool once);
    // Closes the timerfd.
    ~TimerEventHandler() override;

    // Arms the timer (first expiry interval ms from now, then every interval
    // ms unless once or the interval is 0) and registers it for reading.
    uint32_t Initialize();
    // Withdraws the registration.
    void Uninitialize();
    // The read callback: takes the expiry count and calls the expiry action.
    void TimeOut();
    // What each expiry calls, with the timer's descriptor.
    void SetExpiryAction(const std::function<void(int)> &action) { expiryAction_ = action; }

private:
    bool once_;
    uint32_t interval_;
    std::function<void(int)> expiryAction_;
};

} // namespace Utils
} // namespace ZETO

#endif
