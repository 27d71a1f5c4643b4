// The process's one socket to the log daemon, and the delivery of records
// through it: many datagrams a system call (sendmmsg), waiting while the
// reader's queue is full.
#ifndef UVO_HOST_KOLOG_SERVICE_DAEMON_CONNECTION_H
#define UVO_HOST_KOLOG_SERVICE_DAEMON_CONNECTION_H

#include <cstddef>
#include <mutex>
#include <sys/types.h>

namespace uvo_kolog {

class DaemonConnection {
public:
    // A reader that takes nothing for this long is given up on: the records
    // still to go are dropped (and their number written to stderr), so that
    // no caller waits for ever.
    static constexpr int kReaderStallMs = 2000;

    DaemonConnection() = default;
    DaemonConnection(const DaemonConnection &) = delete;
    DaemonConnection &operator=(const DaemonConnection &) = delete;

    // Sends the records laid end to end in [data, data + size), in order.
    // Returns how many were dropped: all that were left when nobody listens
    // (after one fresh connection, for a reader that went away or was
    // started again) or when the reader stalled.
    size_t Deliver(const char *data, size_t size);

    // Around fork: no thread is inside Deliver while the process forks, and
    // the child closes its copy of the socket and connects its own.
    void LockForFork() { mutex_.lock(); }
    void UnlockAfterFork() { mutex_.unlock(); }
    void ResetInChild();

private:
    bool StillOurs() const;
    bool Connect();
    void Drop();
    // Sends what one system call takes of the records in [data, data +
    // size): returns how many went (their bytes in *bytesSent), 0 when the
    // reader's queue is full, -1 on any other failure.
    ssize_t SendSome(const char *data, size_t size, size_t *bytesSent);

    std::mutex mutex_;
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

} // namespace uvo_kolog

#endif
