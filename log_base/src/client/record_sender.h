// Sends one log record to the log daemon's input socket: a fresh non-blocking
// datagram socket per record, one gathered write of header, tag field and
// message field, no heap and no state. Shared by the library's log client and
// the host platform's log service, which also writes records to a socket it
// keeps connected.
#ifndef UVOFYROFW_LOG_BASE_CLIENT_RECORD_SENDER_H
#define UVOFYROFW_LOG_BASE_CLIENT_RECORD_SENDER_H

#include <cstddef>
#include <cstdint>
#include <sys/un.h>

namespace uvo {
namespace log {

enum class FailureReport {
    Silent,   // a missing daemon is not an error worth a word
    ToStderr, // socket and connect failures are written to file descriptor 2
};

// Sends tag (cut to 31 characters) and message, a zero-terminated string of
// messageLength (at most 4095) characters, to the socket at daemon. Keeps
// the low 4 bits of type, 3 of level and 24 of domain. A daemon whose queue
// is full drops the record at once when fullQueueWaitMs is 0; otherwise the
// send waits up to that many milliseconds for room. Returns the bytes sent,
// or -1.
int SendRecord(const sockaddr_un &daemon, uint32_t type, uint32_t level, uint32_t domain, const char *tag,
               const char *message, size_t messageLength, FailureReport report, int fullQueueWaitMs);

// A non-blocking, close-on-exec datagram socket connected to daemon, or -1
// (after saying why when asked to).
int ConnectToDaemon(const sockaddr_un &daemon, FailureReport report);

// SendRecord's record, written to fd, a socket connected to the daemon.
// Returns the bytes sent, or -1 with errno set (EAGAIN: the daemon's queue
// stayed full).
int SendRecordOn(int fd, uint32_t type, uint32_t level, uint32_t domain, const char *tag, const char *message,
                 size_t messageLength, int fullQueueWaitMs);

} // namespace log
} // namespace uvo

#endif
