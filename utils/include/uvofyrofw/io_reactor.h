// An epoll event loop in which any number of handlers watch the same file
// descriptor, each with its own interest and callback. The reactor keeps one
// list of handlers per descriptor (newest first), registers the union of
// their interests with its epoll backend and, on the caller's thread, calls
// the callbacks of the enabled handlers whose interest matches what epoll
// reported. The reactor does not own its handlers.
//
// Rules for users:
// - Give a handler its descriptor and callback before Start; its interest
//   bits may be changed from any thread and reach epoll with the next Update.
// - Stop a handler before destroying it and before closing its descriptor.
//   The destructor unlinks a handler that is still started, but without the
//   reactor's lock: that is safe only where no other thread uses the reactor.
// - Callbacks run on the loop thread without the lock, so they may start,
//   stop and update handlers. A handler stopped (or cleaned) before its turn
//   in the current dispatch is not called any more. Stopping a handler from
//   another thread does not wait for the loop: its callback may be running,
//   or about to start, when Stop returns there, so whatever the callback uses
//   must stay alive until the loop has moved on (stop handlers on the loop
//   thread, or end the loop first, when their owner goes away).
// - StopLoop and DisableDispatch take effect between waits. A loop with
//   nothing to wait for (dispatch disabled, or timeout -1 and no handler)
//   sleeps until that changes, and StopLoop ends it at once; the switches
//   take the reactor's lock to wake it, so they are not for signal
//   handlers. A loop waiting in epoll without limit returns only after its
//   next event: wake it through a watched descriptor (an eventfd, for
//   example) or use a finite timeout.
// - epoll reports a hang-up (EPOLLHUP) and an error (EPOLLERR) whatever the
//   interest. A hang-up reaches IO_CLOSE handlers and, as the end of input,
//   readers (their read returns 0); an error reaches IO_ERROR handlers and,
//   as what their next read or write returns, readers and writers. A report
//   that no handler of the descriptor takes is not repeated: the descriptor
//   is narrowed to what its handlers can take (withdrawn from epoll after a
//   hang-up or error nobody takes) until a handler of it is started or
//   updated.
// - A descriptor closed before its handlers are stopped (or destroyed)
//   leaves epoll by itself: stopping them afterwards succeeds, and handlers
//   on the number the kernel hands out again work. Only while a duplicate
//   of it stays open does epoll keep reporting it, which no call can undo.
#ifndef UVOFYROFW_IO_REACTOR_H
#define UVOFYROFW_IO_REACTOR_H

#include <uvofyrofw/export.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace ZETO {
namespace Utils {

// A result code of the I/O event reactor (IO_OK and the IO_ERR_ codes).
using ErrCode = uint32_t;

// Event bits; a handler's interest is any combination.
inline constexpr uint32_t IO_NONE = 0;
inline constexpr uint32_t IO_READ = 1;  // EPOLLIN, EPOLLPRI, EPOLLRDHUP; also EPOLLHUP and EPOLLERR
inline constexpr uint32_t IO_WRITE = 2; // EPOLLOUT; also EPOLLERR
// EPOLLHUP without EPOLLIN. Needs no request: epoll reports a hang-up to
// every registration (see the rules above for who is called).
inline constexpr uint32_t IO_CLOSE = 4;
inline constexpr uint32_t IO_ERROR = 8; // EPOLLERR

// Result codes.
inline constexpr ErrCode IO_OK = 0x30000;
inline constexpr ErrCode IO_ERR_FAILED = 0x30001;    // the backend failed
inline constexpr ErrCode IO_ERR_STARTED = 0x30002;   // the handler is already in a list
inline constexpr ErrCode IO_ERR_NOT_FOUND = 0x30003; // null handler, or handler not in the list
inline constexpr ErrCode IO_ERR_BAD_FD = 0x30004;    // descriptor -1 (or not open), or no epoll instance
inline constexpr ErrCode IO_ERR_NO_EVENT = 0x30005;  // no registered interest matches the events
inline constexpr ErrCode IO_ERR_TIMEOUT = 0x30006;   // the wait ended without events

class IOEventReactor;

// One watcher of one descriptor: a node of its descriptor's list while it
// is started (its previous link is set).
class UVO_EXPORT IOEventHandler {
public:
    // A handler without descriptor, or one of fd with these interest bits
    // and callback.
    IOEventHandler();
    IOEventHandler(int fd, uint32_t events, const std::function<void()> &cb);
    // Unlinks the handler from its list; see the rules above.
    virtual ~IOEventHandler();
    IOEventHandler(const IOEventHandler &) = delete;
    IOEventHandler &operator=(const IOEventHandler &) = delete;

    // AddHandler, RemoveHandler or UpdateHandler of the reactor with this
    // handler; true on IO_OK.
    bool Start(IOEventReactor *reactor);
    bool Stop(IOEventReactor *reactor);
    bool Update(IOEventReactor *reactor);

    // Change the interest bits only; the reactor sees them at Update.
    void EnableRead();
    void EnableWrite();
    void DisableWrite();
    void DisableAll();

    // The descriptor, interest bits and callback.
    int GetFd() const { return fd_; }
    void SetFd(int fd) { fd_ = fd; }
    uint32_t GetEvents() const { return events_.load(std::memory_order_relaxed); }
    void SetEvents(uint32_t events) { events_.store(events, std::memory_order_relaxed); }
    const std::function<void()> &GetCallback() const { return cb_; }
    void SetCallback(const std::function<void()> &cb) { cb_ = cb; }

    // List links and state, kept by the reactor under its lock.
    IOEventHandler *Prev() const { return prev_; }
    IOEventHandler *Next() const { return next_; }
    void SetPrev(IOEventHandler *prev) { prev_ = prev; }
    void SetNext(IOEventHandler *next) { next_ = next; }
    bool IsActive() const { return prev_ != nullptr; }
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

private:
    IOEventHandler *prev_ = nullptr;
    IOEventHandler *next_ = nullptr;
    int fd_ = -1;
    std::atomic<uint32_t> events_{IO_NONE};
    std::function<void()> cb_;
    bool enabled_ = false;
};

// The epoll backend of the reactor.
class UVO_EXPORT IOEventEpoll {
public:
    // epoll_create1(EPOLL_CLOEXEC); SetUp retries when that failed.
    IOEventEpoll();
    virtual ~IOEventEpoll();
    IOEventEpoll(const IOEventEpoll &) = delete;
    IOEventEpoll &operator=(const IOEventEpoll &) = delete;

    // IO_OK with an epoll instance, IO_ERR_BAD_FD when none can be made.
    virtual ErrCode SetUp();
    // Closes the epoll instance.
    virtual void CleanUp();
    // One wait of at most timeout ms (-1: no limit); appends (descriptor,
    // event bits) per reported descriptor. IO_OK, IO_ERR_TIMEOUT without
    // events, IO_ERR_FAILED when the wait failed (also when interrupted).
    virtual ErrCode Polling(int timeout, std::vector<std::pair<int, uint32_t>> &events);
    // Registers fd with these event bits: added when new to epoll, deleted
    // for IO_NONE, modified otherwise. A descriptor that left epoll when it
    // was closed counts as deleted; modifying it gives IO_ERR_NOT_FOUND, and
    // the next call adds whatever descriptor has the number now.
    virtual ErrCode ModifyEvents(int fd, uint32_t events);

    // One epoll_ctl; false when it failed.
    bool OperateEpoll(int op, int fd, uint32_t epollEvents);
    // The reactor's event bits as epoll's, and back.
    static uint32_t Reactor2Epoll(uint32_t events);
    static uint32_t Epoll2Reactor(uint32_t epollEvents);

private:
    // epoll_ctl, keeping the set of registered descriptors: 0 or errno.
    UVO_LOCAL int Control(int op, int fd, uint32_t epollEvents);
    UVO_LOCAL void ReportFailure(int op, int fd, int error) const;

    int epollFd_ = -1;
    int maxEvents_ = 8; // doubled whenever a wait fills the buffer
    std::set<int> registered_;
};

// The event loop: handler lists per descriptor over an IOEventEpoll.
class UVO_EXPORT IOEventReactor {
public:
    IOEventReactor();
    // Detaches every handler, then closes the backend.
    virtual ~IOEventReactor();
    IOEventReactor(const IOEventReactor &) = delete;
    IOEventReactor &operator=(const IOEventReactor &) = delete;

    // Readies the backend and the loop: the backend's result.
    ErrCode SetUp();
    // Detaches every handler: IO_OK, or IO_ERR_FAILED if epoll refused.
    ErrCode CleanUp();
    // The loop, on the caller's thread, until StopLoop (tested between
    // waits). Waits of timeout ms each; with -1 it waits without limit once
    // a handler is started, and sleeps until then.
    void Run(int timeout);

    // Puts a handler at the front of its descriptor's list, or takes it out:
    // IO_OK, or IO_ERR_STARTED (already listed), IO_ERR_NOT_FOUND,
    // IO_ERR_BAD_FD or IO_ERR_FAILED.
    ErrCode AddHandler(IOEventHandler *handler);
    ErrCode RemoveHandler(IOEventHandler *handler);
    // Registers a changed interest (a handler not started is added).
    ErrCode UpdateHandler(IOEventHandler *handler);
    // IO_OK when the handler is in its descriptor's list.
    ErrCode FindHandler(IOEventHandler *handler);
    // Whether FindHandler finds the handler.
    bool HasHandler(IOEventHandler *handler);

    // Calls the matching handlers of fd for these event bits, newest first:
    // IO_OK, or IO_ERR_NO_EVENT when no registered interest matches.
    ErrCode HandleEvents(int fd, uint32_t events);
    // HandleEvents for each reported (descriptor, event bits).
    void HandleAll(const std::vector<std::pair<int, uint32_t>> &events);
    // Runs the tasks in order.
    void Execute(const std::vector<std::function<void()>> &tasks);
    // Detaches every handler of fd: IO_OK, IO_ERR_BAD_FD, IO_ERR_FAILED.
    ErrCode Clean(int fd);

    // Whether waits dispatch their events, and the end of the loop; both
    // take effect between waits, and wake a loop that sleeps.
    void EnableDispatch() { SetLoopFlag(dispatchEnabled_, true); }
    void DisableDispatch() { SetLoopFlag(dispatchEnabled_, false); }
    void StopLoop() { SetLoopFlag(loopReady_, false); }

    // Size of the per-descriptor table (descriptors 0 to size - 1).
    size_t GetSlotCount()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return slots_.size();
    }

private:
    struct Slot {
        std::shared_ptr<IOEventHandler> head; // list head, never called
        uint32_t events = IO_NONE;            // registered with the backend
    };

    // Sets a flag the loop sleeps on and wakes the loop to look at it.
    UVO_LOCAL void SetLoopFlag(std::atomic<bool> &flag, bool value)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            flag.store(value);
        }
        loopWake_.notify_all();
    }
    // Sleeps while the loop is ready but has nothing to wait for; false
    // once loop ready is cleared.
    UVO_LOCAL bool AwaitWork(int timeout);
    // The loop's dispatch of what the backend reported: HandleEvents, and a
    // report that no handler takes is quietened.
    UVO_LOCAL void HandleReported(const std::vector<std::pair<int, uint32_t>> &events);

    // With the lock held.
    bool DoClean(int fd);
    bool UpdateToDemultiplexer(int fd);
    void InsertNodeFront(int fd, IOEventHandler *target);
    void RemoveNode(IOEventHandler *target);
    enum class Push {
        kInterests, // the union of the handlers' interests (UpdateToDemultiplexer)
        kShrink,    // that union, but no bit beyond what is registered
        kAgain,     // what is registered, once more
    };
    // Brings the backend in line as asked, logging a failure of the
    // operation named.
    UVO_LOCAL bool PushToBackend(int fd, const char *operation, Push how);
    // Registers events unless they are what is registered (a warning).
    UVO_LOCAL bool Reregister(int fd, uint32_t events);
    // Registers exactly these bits for fd, even when they look unchanged.
    // When the descriptor registered under fd has been closed, the number
    // is registered anew with addAnew, and nothing is registered without.
    UVO_LOCAL bool Register(int fd, uint32_t events, bool addAnew);
    // The handlers of fd that take events, newest first.
    UVO_LOCAL std::vector<IOEventHandler *> Takers(int fd, uint32_t events) const;
    // Stops a report that no handler of fd takes from coming back.
    UVO_LOCAL void Quieten(int fd, uint32_t events);
    // The union of the interests of fd's handlers (only those with a
    // callback, when callableOnly).
    UVO_LOCAL uint32_t Interests(int fd, bool callableOnly) const;
    UVO_LOCAL bool InList(int fd, const IOEventHandler *target) const;
    UVO_LOCAL void GrowSlots(size_t size);
    // Without the lock: calls each of the handlers collected for one
    // dispatch that is still listed and matching when its turn comes.
    UVO_LOCAL void Dispatch(int fd, uint32_t events, const std::vector<IOEventHandler *> &handlers);

    std::mutex mutex_;
    std::condition_variable loopWake_; // with mutex_: a flag or the count changed
    std::atomic<bool> loopReady_{false};
    std::atomic<bool> dispatchEnabled_{true};
    std::atomic<int32_t> handlerCount_{0};
    std::vector<Slot> slots_;
    std::unique_ptr<IOEventEpoll> backend_;
};

} // namespace Utils
} // namespace ZETO

#endif
