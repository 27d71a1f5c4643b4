// Collects what the library logs: binds the log daemon's socket under the
// host root and keeps every record that arrives, read by a thread of its own
// so that the socket's short datagram queue never overflows.
#ifndef UVO_TESTS_SUPPORT_LOG_CAPTURE_H
#define UVO_TESTS_SUPPORT_LOG_CAPTURE_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CapturedLog {
    uint32_t type;
    uint32_t level; // levels of the platform log service: 3 debug, 4 info, 6 error
    uint32_t domain;
    std::string tag;
    std::string message;
};

class LogCapture {
public:
    static constexpr uint32_t DEBUG = 3;
    static constexpr uint32_t INFO = 4;
    static constexpr uint32_t ERROR = 6;

    // hostRoot: the directory named by UVO_HOST_ROOT.
    explicit LogCapture(const std::string &hostRoot);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Every record received so far (the socket is drained first, so whatever
    // was logged before the call is included).
    std::vector<CapturedLog> Records();
    // Records whose message contains text, at the given level (0: any).
    std::vector<CapturedLog> Matching(const std::string &text, uint32_t level = 0);
    size_t Count(const std::string &text, uint32_t level = 0) { return Matching(text, level).size(); }
    // Forgets what was received so far.
    void Clear();

private:
    void ReadLoop();
    void DrainLocked();

    std::string path_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<CapturedLog> records_;
    std::thread reader_;
};

#endif
