// Descriptors for event loop tests: pipes and eventfds closed with their
// owner, and what the kernel reports about the process's epoll instances and
// timerfds.
#ifndef UVO_TESTS_SUPPORT_EVENT_FDS_H
#define UVO_TESTS_SUPPORT_EVENT_FDS_H

#include "open_fds.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

class Pipe {
public:
    Pipe()
    {
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
            fds_[0] = fds_[1] = -1;
        }
    }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;

    int ReadFd() const { return fds_[0]; }
    int WriteFd() const { return fds_[1]; }
    bool Write() const { return write(fds_[1], "x", 1) == 1; }
    // Takes everything pending; the number of bytes taken.
    size_t Drain() const
    {
        char buffer[256];
        size_t total = 0;
        ssize_t n;
        while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) {
            total += static_cast<size_t>(n);
        }
        return total;
    }
    void CloseRead() { Close(fds_[0]); }
    void CloseWrite() { Close(fds_[1]); }

private:
    static void Close(int &fd)
    {
        if (fd != -1) {
            close(fd);
            fd = -1;
        }
    }
    int fds_[2];
};

// Always writable; readable while its counter is not zero.
class EventFd {
public:
    EventFd() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~EventFd()
    {
        if (fd_ != -1) {
            close(fd_);
        }
    }
    EventFd(const EventFd &) = delete;
    EventFd &operator=(const EventFd &) = delete;

    int Fd() const { return fd_; }
    bool Signal() const
    {
        const uint64_t one = 1;
        return write(fd_, &one, sizeof one) == static_cast<ssize_t>(sizeof one);
    }
    bool Reset() const
    {
        uint64_t value = 0;
        return read(fd_, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
    }

private:
    int fd_;
};

// The event mask an epoll instance of this process holds for fd (from
// /proc/self/fdinfo), without EPOLLERR and EPOLLHUP, which the kernel adds to
// every registration; -1 when no instance watches it.
inline long EpollEventsOf(int fd)
{
    for (int candidate : OpenFds()) {
        const std::string path = "/proc/self/fdinfo/" + std::to_string(candidate);
        FILE *info = fopen(path.c_str(), "re");
        if (info == nullptr) {
            continue;
        }
        char line[256];
        long found = -1;
        while (fgets(line, sizeof line, info) != nullptr) {
            int target = -1;
            unsigned events = 0;
            if (sscanf(line, "tfd: %d events: %x", &target, &events) == 2 && target == fd) {
                found = static_cast<long>(events & ~static_cast<unsigned>(EPOLLERR | EPOLLHUP));
            }
        }
        fclose(info);
        if (found != -1) {
            return found;
        }
    }
    return -1;
}

// How many timerfds this process has open.
inline size_t OpenTimerFds()
{
    size_t count = 0;
    for (int fd : OpenFds()) {
        char target[64] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && strstr(target, "timerfd") != nullptr) {
            ++count;
        }
    }
    return count;
}

// Lowers the soft limit of open descriptors to the lowest free number, so
// that every new descriptor fails, for the life of the object.
class NoMoreFds {
public:
    NoMoreFds()
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowest = fcntl(0, F_DUPFD_CLOEXEC, 0);
        if (lowest >= 0) {
            close(lowest);
            rlimit lowered = saved_;
            lowered.rlim_cur = static_cast<rlim_t>(lowest);
            active_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        }
    }
    ~NoMoreFds() { setrlimit(RLIMIT_NOFILE, &saved_); }
    NoMoreFds(const NoMoreFds &) = delete;
    NoMoreFds &operator=(const NoMoreFds &) = delete;
    bool Active() const { return active_; }

private:
    rlimit saved_ = {};
    bool active_ = false;
};

#endif
