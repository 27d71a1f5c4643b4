/*
 * Claims a filesystem path for a datagram socket and gives it back on destruction. Claim checks
 * what is at the path, clears a dead socket file, then creates, sizes and binds the new socket,
 * recording the reason at the first step that fails. After a successful bind it remembers the
 * file's device and inode, which the destructor compares before it unlinks anything.
 */
#include "reader_socket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kolog {

namespace {

// Large enough for bursts from many writers; the kernel caps it at its
// limit unless the process may exceed that.
constexpr int kReceiveBuffer = 8 << 20;

bool MakeAddress(const std::string &path, sockaddr_un *addr)
{
    *addr = {};
    addr->sun_family = AF_UNIX;
    // The size must stay below the array's so that the terminating zero, copied along with the
    // path, still fits.
    if (path.empty() || path.size() >= sizeof addr->sun_path)
        return false;
    memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True when a socket at addr accepts a connection: a reader is listening.
bool SomeoneListens(const sockaddr_un &addr)
{
    int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    // Connecting a datagram socket sends no data, so a live reader does not notice the probe. A
    // file left by a closed socket refuses the connection.
    bool listening = connect(probe, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    close(probe);
    return listening;
}

} // namespace

ReaderSocket::ReaderSocket(const std::string &path) : path_(path)
{
    // Claim can fail after creating the socket, as when bind fails. Closing it here keeps Fd() at
    // -1 and makes the destructor do nothing.
    if (!Claim() && fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

ReaderSocket::~ReaderSocket()
{
    if (fd_ < 0)
        return;
    close(fd_);
    // Only the file this reader bound is removed, not one a successor made.
    struct stat st = {};
    if (lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
        unlink(path_.c_str());
}

void ReaderSocket::Fail(const std::string &what, int err)
{
    error_ = what + (err != 0 ? std::string(": ") + strerror(err) : std::string());
}

bool ReaderSocket::Claim()
{
    sockaddr_un addr;
    if (!MakeAddress(path_, &addr)) {
        Fail("socket path is empty or longer than " + std::to_string(sizeof addr.sun_path - 1) +
                 " bytes: " + path_,
             0);
        return false;
    }
    struct stat st = {};
    // lstat does not follow links, so a symbolic link at the path is refused as not a socket, even
    // if it points to one.
    if (lstat(path_.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            Fail(path_ + " exists and is not a socket", 0);
            return false;
        }
        if (SomeoneListens(addr)) {
            Fail("another reader is already listening on " + path_, 0);
            return false;
        }
        // bind fails on a path that already exists, so the stale file has to go first.
        unlink(path_.c_str());
    }
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        Fail("cannot create socket", errno);
        return false;
    }
    // The forced variant may exceed the system limit but needs privilege; without it the plain
    // request is used, and a smaller buffer is not an error.
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer, sizeof kReceiveBuffer) != 0)
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    if (bind(fd_, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        Fail("cannot bind " + path_, errno);
        return false;
    }
    if (lstat(path_.c_str(), &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    return true;
}

} // namespace kolog
