/*
 * Waits on an epoll descriptor and hands ready events to the registered handlers.
 * UpdateEventHandler keeps handlers_, keyed by descriptor, in step with the kernel's set: it adds
 * an unknown handler, removes a known one without interest and modifies it otherwise. Polling
 * makes one wait, looks up the ready descriptors under mutex_, then releases that lock before
 * running the callbacks.
 */
#include <uvofyrofw/timer_reactor.h>

#include <log_base_internal/utils_log.h>

#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>
#include <vector>

namespace ZETO {
namespace Utils {

static_assert(TIMER_ERR_EPOLL == 0x10000 + EBADF && TIMER_ERR_FAILED == 0x10000 + EAGAIN &&
                  TIMER_ERR_INVALID == 0x10000 + EINVAL,
              "result codes are 0x10000 plus the POSIX error number");
static_assert(EPOLLIN == INTEREST_READ, "a readable descriptor's raw bits reach the read callback");

EventDemultiplexer::EventDemultiplexer() : epollFd_(epoll_create1(EPOLL_CLOEXEC)) {}

EventDemultiplexer::~EventDemultiplexer()
{
    CleanUp();
}

uint32_t EventDemultiplexer::StartUp()
{
    // The constructor has already tried to create the descriptor; this creates one only if that
    // failed or CleanUp has closed it.
    if (epollFd_ < 0) {
        epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    }
    return epollFd_ < 0 ? TIMER_ERR_EPOLL : TIMER_OK;
}

void EventDemultiplexer::CleanUp()
{
    if (epollFd_ != -1) {
        close(epollFd_);
        // The -1 makes a repeated CleanUp, including the destructor's, do nothing, and lets
        // StartUp open a new descriptor.
        epollFd_ = -1;
    }
}

void EventDemultiplexer::Polling(int timeout)
{
    std::vector<epoll_event> ready(static_cast<size_t>(maxEvents_));
    const int count = epoll_wait(epollFd_, ready.data(), maxEvents_, timeout);
    if (count == 0) {
        return;
    }
    if (count < 0) {
        // A signal cut the wait short, which is no failure; the caller can simply poll again.
        if (errno != EINTR) {
            UTILS_LOGE("epoll_wait failed, errno %{public}d", errno);
        }
        return;
    }
    // Shared copies keep each handler alive through this dispatch, even if a callback removes it
    // from the map.
    std::vector<std::shared_ptr<EventHandler>> handlers;
    std::vector<uint32_t> events;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (int i = 0; i < count; ++i) {
            auto found = handlers_.find(ready[i].data.fd);
            // Another thread may have removed the handler between the wait and the lock; its event
            // is then dropped.
            if (found != handlers_.end()) {
                handlers.push_back(found->second);
                events.push_back(ready[i].events);
            }
        }
    }
    for (size_t i = 0; i < handlers.size(); ++i) {
        // An earlier callback of this dispatch may have removed the handler.
        if (i == 0 || StillRegistered(handlers[i])) {
            handlers[i]->HandleEvents(events[i]);
        }
    }
    // A full batch suggests that more descriptors were ready than fitted, so the next call offers
    // twice the room. The rest are not lost: epoll reports them on a later wait.
    if (count == maxEvents_) {
        maxEvents_ *= 2;
    }
}

bool EventDemultiplexer::StillRegistered(const std::shared_ptr<EventHandler> &handler)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto found = handlers_.find(handler->GetFd());
    // The pointer is compared as well because a closed descriptor's number can be reused, and the
    // entry found may belong to a new handler.
    return found != handlers_.end() && found->second == handler;
}

uint32_t EventDemultiplexer::UpdateEventHandler(EventHandler *handler)
{
    if (handler == nullptr) {
        return TIMER_ERR_INVALID;
    }
    // Declared before the lock: a handler whose last owner is the map goes
    // after the lock is released and after its epoll_ctl.
    std::shared_ptr<EventHandler> removed;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const int fd = handler->GetFd();
    auto found = handlers_.find(fd);
    if (found == handlers_.end()) {
        handlers_.emplace(fd, handler->shared_from_this());
        return Update(EPOLL_CTL_ADD, handler);
    }
    if (found->second.get() != handler) {
        return TIMER_ERR_FAILED; // the descriptor's registration belongs to another handler
    }
    if (handler->GetInterest() == INTEREST_NONE) {
        removed = std::move(found->second);
        handlers_.erase(found);
        return Update(EPOLL_CTL_DEL, handler);
    }
    return Update(EPOLL_CTL_MOD, handler);
}

uint32_t EventDemultiplexer::Update(int operation, EventHandler *handler)
{
    epoll_event event = {};
    event.events = Reactor2Epoll(handler->GetInterest());
    event.data.fd = handler->GetFd();
    return epoll_ctl(epollFd_, operation, handler->GetFd(), &event) == 0 ? TIMER_OK : TIMER_ERR_FAILED;
}

uint32_t EventDemultiplexer::Reactor2Epoll(uint32_t events)
{
    switch (events) {
    case INTEREST_NONE:
        return 0;
    case INTEREST_READ:
        // Without EPOLLET the registration is level-triggered: a descriptor left unread is
        // reported again by the next Polling.
        return EPOLLIN | EPOLLPRI;
    default:
        return TIMER_ERR_FAILED;
    }
}

uint32_t EventDemultiplexer::Epoll2Reactor(uint32_t epollEvents)
{
    return (epollEvents & (EPOLLIN | EPOLLPRI | EPOLLRDHUP)) != 0 ? INTEREST_READ : INTEREST_NONE;
}

} // namespace Utils
} // namespace ZETO
