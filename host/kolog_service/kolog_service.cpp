// Host stand-in of the platform log service libkolog.so. Each call formats
// its message with the C library's vsnprintf (cut to 4095 characters; no
// privacy masking) and sends it, with the label's type, domain and tag, as
// one log record to the log daemon's socket, where kolog shows it beside the
// library's own records. Without a listening daemon the record is dropped
// silently; a reader whose queue is full (the kernel queues only a few
// datagrams per socket) is waited for up to kFullQueueWaitMs, so that a test
// or a demo sees every message of a burst.
//
// Like a platform service, it keeps one socket connected to the daemon for
// the process (DaemonConnection): connecting costs more than the record.
//
// Levels of the three entry points: Debug 3, Info 4, Error 6.
#pragma GCC visibility push(default)
#include <uvo_contracts/kolog.h>
#pragma GCC visibility pop

#include <uvo_contracts/kolog_sender.h>

#include <uvofyrofw/kolog_record.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZETO {
namespace Kodiag {

namespace {

enum : uint32_t { kDebug = 3, kInfo = 4, kError = 6 };

const sockaddr_un kDaemonAddress = {AF_UNIX, "/dev/unix/socket/kologInput"};
constexpr int kFullQueueWaitMs = 200;

// The process's one socket to the daemon. A send that fails for any reason
// but a full queue (the reader went away, or a new one took its place)
// connects afresh and tries once more, so a restarted reader gets the next
// record. Senders take turns under one mutex: a socket is never closed or
// replaced under another thread's write. A fork leaves the mutex free in
// the child, which drops the inherited socket and connects its own.
class DaemonConnection {
public:
    static DaemonConnection &Get();
    ~DaemonConnection()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Drop();
    }

    int Send(uint32_t type, uint32_t level, uint32_t domain, const char *tag, const char *message,
             size_t length)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!StillOurs() && !Connect())
                return -1;
            int sent =
                uvo::log::SendRecordOn(fd_, type, level, domain, tag, message, length, kFullQueueWaitMs);
            if (sent >= 0 || errno == EAGAIN)
                return sent;
            Drop();
        }
        return -1;
    }

private:
    DaemonConnection() { pthread_atfork(LockForFork, UnlockAfterFork, ResetInChild); }

    static void LockForFork() { Get().mutex_.lock(); }
    static void UnlockAfterFork() { Get().mutex_.unlock(); }
    static void ResetInChild()
    {
        Get().Drop();
        Get().mutex_.unlock();
    }

    // The descriptor is still the socket this connection opened: a program
    // that closed it (and perhaps got the number back for a file of its own)
    // must not receive log records.
    bool StillOurs() const
    {
        struct stat st;
        return fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
    }

    bool Connect()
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

    void Drop()
    {
        if (StillOurs())
            close(fd_);
        fd_ = -1;
    }

    std::mutex mutex_;
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

DaemonConnection &DaemonConnection::Get()
{
    static DaemonConnection connection;
    return connection;
}

int Send(uint32_t level, const KologLabel &label, const char *fmt, va_list ap)
{
    char message[KOLOG_RECORD_MESSAGE_FIELD_MAX] = {};
    if (fmt != nullptr)
        vsnprintf(message, sizeof message, fmt, ap);
    return DaemonConnection::Get().Send(static_cast<uint32_t>(label.type), level, label.domain,
                                        label.tag != nullptr ? label.tag : "", message,
                                        strnlen(message, KOLOG_RECORD_MESSAGE_MAX));
}

} // namespace

#define UVO_KOLOG_ENTRY(name, level)                                                                         \
    int Kolog::name(const KologLabel &label, const char *fmt, ...)                                           \
    {                                                                                                        \
        va_list ap;                                                                                          \
        va_start(ap, fmt);                                                                                   \
        int result = Send(level, label, fmt, ap);                                                            \
        va_end(ap);                                                                                          \
        return result;                                                                                       \
    }

UVO_KOLOG_ENTRY(Error, kError)
UVO_KOLOG_ENTRY(Info, kInfo)
UVO_KOLOG_ENTRY(Debug, kDebug)

#undef UVO_KOLOG_ENTRY

} // namespace Kodiag
} // namespace ZETO
