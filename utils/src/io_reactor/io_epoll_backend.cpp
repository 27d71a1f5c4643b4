#include <uvofyrofw/io_reactor.h>

#include <log_base_internal/utils_log.h>

#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <unistd.h>

namespace ZETO {
namespace Utils {

IOEventEpoll::IOEventEpoll() : epollFd_(epoll_create1(EPOLL_CLOEXEC)) {}

IOEventEpoll::~IOEventEpoll()
{
    IOEventEpoll::CleanUp();
}

ErrCode IOEventEpoll::SetUp()
{
    if (epollFd_ < 0) {
        epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    }
    return epollFd_ < 0 ? IO_ERR_BAD_FD : IO_OK;
}

void IOEventEpoll::CleanUp()
{
    if (epollFd_ != -1 && close(epollFd_) != 0) {
        UTILS_LOGW("%{public}s: Failed, cannot close fd: %{public}s.", "CleanUp", strerror(errno));
    }
    epollFd_ = -1;
    // The kernel's registrations go with the instance. Entries kept here would make ModifyEvents
    // try to change descriptors that a newly opened instance does not know.
    registered_.clear();
}

ErrCode IOEventEpoll::Polling(int timeout, std::vector<std::pair<int, uint32_t>> &events)
{
    std::vector<epoll_event> ready(static_cast<size_t>(maxEvents_));
    const int count = epoll_wait(epollFd_, ready.data(), maxEvents_, timeout);
    if (count < 0) {
        UTILS_LOGE("%{public}s: epoll_wait() failed, %{public}s", "Polling", strerror(errno));
        return IO_ERR_FAILED;
    }
    if (count == 0) {
        return IO_ERR_TIMEOUT;
    }
    for (int i = 0; i < count; ++i) {
        const int fd = ready[i].data.fd;
        events.emplace_back(fd, Epoll2Reactor(ready[i].events));
    }
    // A full buffer hints that more descriptors were ready than fitted, so the next call offers
    // twice the room, for example 32 entries after 16 came back in 16.
    if (count == maxEvents_) {
        maxEvents_ *= 2;
    }
    return IO_OK;
}

ErrCode IOEventEpoll::ModifyEvents(int fd, uint32_t events)
{
    if (fd < 0) {
        UTILS_LOGE("%{public}s: Failed, bad fd.", "ModifyEvents");
        return IO_ERR_BAD_FD;
    }
    int operation = EPOLL_CTL_ADD;
    if (registered_.count(fd) != 0) {
        operation = events == IO_NONE ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
    }
    const uint32_t epollEvents = Reactor2Epoll(events);
    const int error = Control(operation, fd, epollEvents);
    // A closed descriptor left epoll by itself; its number may belong to a
    // new descriptor by now, which epoll has never seen.
    const bool gone = error == ENOENT || (error == EBADF && epollFd_ >= 0);
    if (gone && (events == IO_NONE || operation == EPOLL_CTL_MOD)) {
        registered_.erase(fd);
        return events == IO_NONE ? IO_OK : IO_ERR_NOT_FOUND;
    }
    if (error != 0) {
        ReportFailure(operation, fd, error);
        UTILS_LOGE("%{public}s: Modify events failed.", "ModifyEvents");
        return IO_ERR_FAILED;
    }
    return IO_OK;
}

bool IOEventEpoll::OperateEpoll(int op, int fd, uint32_t epollEvents)
{
    const int error = Control(op, fd, epollEvents);
    if (error != 0) {
        ReportFailure(op, fd, error);
        return false;
    }
    return true;
}

int IOEventEpoll::Control(int op, int fd, uint32_t epollEvents)
{
    epoll_event event = {};
    event.events = epollEvents;
    event.data.fd = fd;
    if (epoll_ctl(epollFd_, op, fd, &event) != 0) {
        return errno;
    }
    if (op == EPOLL_CTL_DEL) {
        registered_.erase(fd);
    } else if (op == EPOLL_CTL_ADD) {
        registered_.insert(fd);
    }
    return 0;
}

void IOEventEpoll::ReportFailure(int op, int fd, int error) const
{
    UTILS_LOGE("%{public}s: Operate on epoll failed, %{public}s. epoll_fd: %{public}d , operation: "
               "%{public}d,                    target fd: %{public}d",
               "OperateEpoll", strerror(error), epollFd_, op, fd);
}

uint32_t IOEventEpoll::Reactor2Epoll(uint32_t events)
{
    uint32_t epollEvents = 0;
    if ((events & IO_READ) != 0) {
        epollEvents |= EPOLLIN | EPOLLPRI;
    }
    if ((events & IO_WRITE) != 0) {
        epollEvents |= EPOLLOUT;
    }
    if ((events & IO_ERROR) != 0) {
        epollEvents |= EPOLLERR;
    }
    return epollEvents; // hang-up needs no request: epoll always reports it
}

uint32_t IOEventEpoll::Epoll2Reactor(uint32_t epollEvents)
{
    uint32_t events = IO_NONE;
    // A reader learns of a hang-up (read returns 0) and of an error (read
    // returns it) by reading; a writer of an error by writing.
    if ((epollEvents & (EPOLLIN | EPOLLPRI | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) {
        events |= IO_READ;
    }
    if ((epollEvents & (EPOLLOUT | EPOLLERR)) != 0) {
        events |= IO_WRITE;
    }
    if ((epollEvents & EPOLLHUP) != 0 && (epollEvents & EPOLLIN) == 0) {
        events |= IO_CLOSE;
    }
    if ((epollEvents & EPOLLERR) != 0) {
        events |= IO_ERROR;
    }
    return events;
}

} // namespace Utils
} // namespace ZETO
