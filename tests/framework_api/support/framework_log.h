// What the library writes to the platform log service, captured inside the
// test process: the test executable defines the service's entry points, so
// the library's calls reach them first. Every record is kept (none can be
// lost to a full socket queue) and then forwarded to the service, so that it
// still reaches the log daemon's socket.
#ifndef UVO_TESTS_FRAMEWORK_FRAMEWORK_LOG_H
#define UVO_TESTS_FRAMEWORK_FRAMEWORK_LOG_H

#include "log_records.h"
#include <functional>

class FrameworkLog : public LogRecords {
public:
    static FrameworkLog &Get();

    void Add(CapturedLog record);
    // Called, on the logging thread and before the record is kept, for every
    // record: tests use it to hold a thread at a known point. Empty: none.
    void SetObserver(std::function<void(const CapturedLog &)> observer);

private:
    std::function<void(const CapturedLog &)> observer_;
};

#endif
