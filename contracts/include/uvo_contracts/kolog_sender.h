// How a writer puts one log record (<uvofyrofw/kolog_record.h>) on the log
// daemon's input socket: one gathered write of header, tag field and message
// field on a non-blocking datagram socket, no heap and no state. Every writer
// of the socket sends this way: the library's log client with a fresh socket
// per record (SendRecord), and the host platform's stand-in of the platform
// log service on a socket it keeps connected (SendRecordOn).
#ifndef UVO_CONTRACTS_KOLOG_SENDER_H
#define UVO_CONTRACTS_KOLOG_SENDER_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>
#include <uvofyrofw/kolog_record.h>

namespace uvo {
namespace log {

enum class FailureReport {
    Silent,   // a missing daemon is not an error worth a word
    ToStderr, // socket and connect failures are written to file descriptor 2
};

namespace sender_detail {

inline int64_t MonotonicMs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// One gathered write; while the daemon's queue is full, waits for room until
// waitMs have passed (a connected datagram socket polls writable when the
// peer's queue has room).
inline ssize_t WriteRecord(int fd, const iovec *pieces, int waitMs)
{
    const int64_t deadline = MonotonicMs() + waitMs;
    for (;;) {
        ssize_t sent;
        do {
            sent = writev(fd, pieces, 3);
        } while (sent < 0 && errno == EINTR);
        if (sent >= 0 || errno != EAGAIN)
            return sent;
        const int64_t left = deadline - MonotonicMs();
        pollfd room = {fd, POLLOUT, 0};
        if (left <= 0 || poll(&room, 1, static_cast<int>(left)) <= 0)
            return -1;
    }
}

} // namespace sender_detail

// A non-blocking, close-on-exec datagram socket connected to the daemon, or
// -1 (after saying why when asked to).
inline int ConnectToDaemon(const sockaddr_un &daemon, FailureReport report)
{
    int fd;
    do {
        fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (report == FailureReport::ToStderr)
            dprintf(STDERR_FILENO, "KologBase: Can't create socket! Errno: %d\n", errno);
        return -1;
    }
    int rc;
    do {
        rc = connect(fd, reinterpret_cast<const sockaddr *>(&daemon), sizeof daemon);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        int err = errno;
        if (report == FailureReport::ToStderr)
            dprintf(STDERR_FILENO, "KologBase: Can't connect to server. Errno: %d\n", err);
        close(fd);
        return -1;
    }
    return fd;
}

// Writes one record of tag (cut to 31 characters) and message, a
// zero-terminated string of messageLength (at most 4095) characters, to fd, a
// socket connected to the daemon. Keeps the low 4 bits of type, 3 of level
// and 24 of domain. A daemon whose queue is full drops the record at once
// when fullQueueWaitMs is 0; otherwise the send waits up to that many
// milliseconds for room. Returns the bytes sent, or -1 with errno set
// (EAGAIN: the queue stayed full).
inline int SendRecordOn(int fd, uint32_t type, uint32_t level, uint32_t domain, const char *tag,
                        const char *message, size_t messageLength, int fullQueueWaitMs)
{
    // The tag is copied so that its field always ends in a zero byte.
    char tagField[KOLOG_RECORD_TAG_FIELD_MAX];
    size_t tagLength = strnlen(tag, KOLOG_RECORD_TAG_MAX);
    memcpy(tagField, tag, tagLength);
    tagField[tagLength] = '\0';

    KologRecordHeader header = {};
    header.bits = KologRecordBits(type, level, static_cast<uint32_t>(tagLength + 1));
    header.pid = 0;
    header.tid = static_cast<uint32_t>(gettid());
    header.domain = KologRecordDomain(domain);

    timespec realtime = {};
    timespec monotonic = {};
    clock_gettime(CLOCK_REALTIME, &realtime);
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    header.realtimeSec = static_cast<uint32_t>(realtime.tv_sec);
    header.realtimeNsec = static_cast<uint32_t>(realtime.tv_nsec);
    header.monotonicSec = static_cast<uint32_t>(monotonic.tv_sec);
    header.length = static_cast<uint16_t>(KOLOG_RECORD_HEADER_SIZE + tagLength + 1 + messageLength + 1);

    iovec pieces[3] = {
        {&header, sizeof header},
        {tagField, tagLength + 1},
        {const_cast<char *>(message), messageLength + 1},
    };
    ssize_t sent = sender_detail::WriteRecord(fd, pieces, fullQueueWaitMs);
    return sent < 0 ? -1 : static_cast<int>(sent);
}

// SendRecordOn through a fresh socket connected to the daemon for this one
// record. Returns the bytes sent, or -1.
inline int SendRecord(const sockaddr_un &daemon, uint32_t type, uint32_t level, uint32_t domain,
                      const char *tag, const char *message, size_t messageLength, FailureReport report,
                      int fullQueueWaitMs)
{
    int fd = ConnectToDaemon(daemon, report);
    if (fd < 0)
        return -1;
    int sent = SendRecordOn(fd, type, level, domain, tag, message, messageLength, fullQueueWaitMs);
    close(fd);
    return sent;
}

} // namespace log
} // namespace uvo

#endif
