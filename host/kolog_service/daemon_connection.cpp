#include "daemon_connection.h"

#include "record_builder.h"

#include <uvo_contracts/kolog_sender.h>

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace uvo_kolog {

namespace {

const sockaddr_un kDaemonAddress = {AF_UNIX, "/dev/unix/socket/kologInput"};
// Datagrams handed to the kernel in one call.
constexpr size_t kSendBatch = 64;

size_t CountRecords(const char *data, const char *end)
{
    size_t count = 0;
    for (; data < end; data += RecordSize(data))
        ++count;
    return count;
}

// Waits until the reader's queue has room or the deadline passes.
bool WaitForRoom(int fd, int64_t deadlineMs)
{
    for (;;) {
        const int64_t left = deadlineMs - uvo::log::sender_detail::MonotonicMs();
        if (left <= 0)
            return false;
        pollfd room = {fd, POLLOUT, 0};
        int ready = poll(&room, 1, static_cast<int>(left));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

ssize_t DaemonConnection::SendSome(const char *data, size_t size, size_t *bytesSent)
{
    mmsghdr messages[kSendBatch] = {};
    iovec pieces[kSendBatch];
    size_t count = 0;
    for (size_t at = 0; at < size && count < kSendBatch; ++count) {
        pieces[count] = {const_cast<char *>(data + at), RecordSize(data + at)};
        messages[count].msg_hdr.msg_iov = &pieces[count];
        messages[count].msg_hdr.msg_iovlen = 1;
        at += pieces[count].iov_len;
    }
    int sent;
    do {
        sent = sendmmsg(fd_, messages, static_cast<unsigned>(count), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return errno == EAGAIN ? 0 : -1;
    *bytesSent = 0;
    for (int i = 0; i < sent; ++i)
        *bytesSent += pieces[i].iov_len;
    return sent;
}

size_t DaemonConnection::Deliver(const char *data, size_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const char *at = data;
    const char *const end = data + size;
    bool reconnected = false;
    int64_t stallDeadline = uvo::log::sender_detail::MonotonicMs() + kReaderStallMs;
    while (at < end) {
        if (!StillOurs() && !Connect())
            break; // nobody listens
        size_t bytes = 0;
        ssize_t sent = SendSome(at, static_cast<size_t>(end - at), &bytes);
        if (sent > 0) {
            at += bytes;
            reconnected = false;
            stallDeadline = uvo::log::sender_detail::MonotonicMs() + kReaderStallMs;
        } else if (sent == 0) {
            if (!WaitForRoom(fd_, stallDeadline)) {
                // Callers were told their records went: the loss is named.
                dprintf(STDERR_FILENO,
                        "uvo host log service: the log reader took nothing for %d s: %zu records dropped\n",
                        kReaderStallMs / 1000, CountRecords(at, end));
                break;
            }
        } else if (!reconnected) {
            // The reader went away, or a new one took its place.
            Drop();
            reconnected = true;
        } else {
            break;
        }
    }
    return CountRecords(at, end);
}

void DaemonConnection::ResetInChild()
{
    Drop();
    mutex_.unlock();
}

// The descriptor is still the socket this connection opened: a program that
// closed it (and perhaps got the number back for a file of its own) must not
// receive log records.
bool DaemonConnection::StillOurs() const
{
    struct stat st;
    return fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
}

bool DaemonConnection::Connect()
{
    fd_ = -1; // a descriptor that is no longer ours is not closed
    int fd = uvo::log::ConnectToDaemon(kDaemonAddress, uvo::log::FailureReport::Silent);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    fd_ = fd;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return true;
}

void DaemonConnection::Drop()
{
    if (StillOurs())
        close(fd_);
    fd_ = -1;
}

} // namespace uvo_kolog
