// The utility library's messages in tests: a process-wide host root whose log
// socket a LogCapture holds, so that what the library logs through its log
// client can be checked. Link the host interposer into the test.
#ifndef UVO_TESTS_SUPPORT_UTILS_LOG_ENV_H
#define UVO_TESTS_SUPPORT_UTILS_LOG_ENV_H

#include "host_root.h"
#include "log_capture.h"

class UtilsLogEnv {
public:
    // The record levels, as the capture names them.
    static constexpr uint32_t INFO = LogRecords::INFO;
    static constexpr uint32_t WARN = LogRecords::WARN;
    static constexpr uint32_t ERROR = LogRecords::ERROR;
    static constexpr uint32_t FATAL = LogRecords::FATAL;

    static LogCapture &Logs() { return Get().logs_; }
    static const HostRoot &Root() { return Get().root_; }

private:
    static UtilsLogEnv &Get()
    {
        static UtilsLogEnv env;
        return env;
    }
    UtilsLogEnv() : logs_(root_.Path()) {}
    HostRoot root_;
    LogCapture logs_;
};

#endif
