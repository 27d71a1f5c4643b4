/*
 * Binds a datagram socket in a host root and hands out what clients send to it. The constructor
 * binds or throws; Take reads without blocking, Await polls before calling Take, and
 * DrainWhileWriting repeats Await. After Shut, fd_ is -1, and reading gives empty vectors instead
 * of touching a closed descriptor.
 */
#include "daemon_socket.h"

#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

DaemonSocket::DaemonSocket() : path_(root_.Place("/dev/unix/socket/kologInput"))
{
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path_.c_str(), path_.size());
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot bind " + path_);
}

DaemonSocket::~DaemonSocket()
{
    Shut(false);
}

std::vector<uint8_t> DaemonSocket::Take()
{
    std::vector<uint8_t> datagram(1 << 16);
    ssize_t n = fd_ < 0 ? -1 : recv(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT);
    datagram.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return datagram;
}

std::vector<uint8_t> DaemonSocket::Await(int timeoutMs)
{
    pollfd pfd = {fd_, POLLIN, 0};
    if (fd_ < 0 || poll(&pfd, 1, timeoutMs) != 1)
        return {};
    return Take();
}

void DaemonSocket::DrainWhileWriting(const std::atomic<int> &writers,
                                     const std::function<void(const std::vector<uint8_t> &)> &take)
{
    for (;;) {
        // Read before waiting, so that datagrams sent up to the last decrement are still drained
        // in the longer wait.
        bool last = writers.load() == 0;
        std::vector<uint8_t> datagram = Await(last ? 200 : 20);
        if (!datagram.empty())
            take(datagram);
        else if (last)
            return;
    }
}

void DaemonSocket::Shut(bool leaveStaleFile)
{
    // Lets the destructor call this again after an explicit Shut without closing twice.
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!leaveStaleFile)
        unlink(path_.c_str());
}
