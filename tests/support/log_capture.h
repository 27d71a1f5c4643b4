// Collects what the library logs: binds the log daemon's socket under the
// host root and keeps every record that arrives, read by a thread of its own
// so that the socket's short datagram queue never overflows. While it lives
// the platform log service passes every level, debug included.
#ifndef UVO_TESTS_SUPPORT_LOG_CAPTURE_H
#define UVO_TESTS_SUPPORT_LOG_CAPTURE_H

#include "log_records.h"
#include "scoped_log_level.h"
#include <atomic>
#include <string>
#include <thread>

// The records (LogRecords) are those received so far; the service's queue
// is flushed and the socket drained before they are read, so whatever was
// logged before a call is included.
class LogCapture : public LogRecords {
public:
    // hostRoot: the directory named by UVO_HOST_ROOT.
    explicit LogCapture(const std::string &hostRoot);
    ~LogCapture() override;
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

private:
    void ReadLoop();
    void Settle() override;
    void CollectLocked() override;

    ScopedLogLevel everyLevel_;
    std::string path_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

#endif
