// What the library writes to the platform log service, captured inside the
// test process: the test executable defines the service's entry points, so
// the library's calls reach them first. Every record is kept (none can be
// lost to a full socket queue) and then forwarded to the service, so that it
// still reaches the log daemon's socket.
#ifndef UVO_TESTS_FRAMEWORK_FRAMEWORK_LOG_H
#define UVO_TESTS_FRAMEWORK_FRAMEWORK_LOG_H

#include "log_capture.h"
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class FrameworkLog {
public:
    static constexpr uint32_t DEBUG = 3;
    static constexpr uint32_t INFO = 4;
    static constexpr uint32_t ERROR = 6;

    static FrameworkLog &Get();

    void Add(CapturedLog record);
    std::vector<CapturedLog> Records();
    // Records whose message contains text, at the given level (0: any).
    std::vector<CapturedLog> Matching(const std::string &text, uint32_t level = 0);
    size_t Count(const std::string &text, uint32_t level = 0) { return Matching(text, level).size(); }
    void Clear();
    // Called, on the logging thread and before the record is kept, for every
    // record: tests use it to hold a thread at a known point. Empty: none.
    void SetObserver(std::function<void(const CapturedLog &)> observer);

private:
    std::mutex m_mutex;
    std::vector<CapturedLog> m_records;
    std::function<void(const CapturedLog &)> m_observer;
};

#endif
