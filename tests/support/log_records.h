// The log records a test has collected, whichever way they were captured,
// with the lookups tests make on them. Safe to use from any thread.
#ifndef UVO_TESTS_SUPPORT_LOG_RECORDS_H
#define UVO_TESTS_SUPPORT_LOG_RECORDS_H

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct CapturedLog {
    uint32_t type;
    uint32_t level; // levels of the platform log service: 3 debug, 4 info, 6 error
    uint32_t domain;
    std::string tag;
    std::string message;
};

class LogRecords {
public:
    static constexpr uint32_t DEBUG = 3;
    static constexpr uint32_t INFO = 4;
    static constexpr uint32_t WARN = 5;
    static constexpr uint32_t ERROR = 6;
    static constexpr uint32_t FATAL = 7;

    virtual ~LogRecords() = default;

    // Every record collected so far, including whatever was logged before the call.
    std::vector<CapturedLog> Records();
    // Records whose message contains text, at the given level (0: any).
    std::vector<CapturedLog> Matching(const std::string &text, uint32_t level = 0);
    size_t Count(const std::string &text, uint32_t level = 0) { return Matching(text, level).size(); }
    // Forgets what was collected so far.
    void Clear();

protected:
    // Keeps record; called with mutex_ held.
    void KeepLocked(CapturedLog record) { records_.push_back(std::move(record)); }
    // Makes whatever was logged so far arrive; called without the lock
    // before the records are read or cleared.
    virtual void Settle() {}
    // Collects what has arrived but is not kept yet; called with mutex_ held
    // before the records are read or cleared.
    virtual void CollectLocked() {}

    std::mutex mutex_;

private:
    std::vector<CapturedLog> records_;
};

#endif
