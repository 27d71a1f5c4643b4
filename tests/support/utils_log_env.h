// The utility library's messages in tests: a process-wide host root whose log
// socket a LogCapture holds, so that what the library logs through its log
// client can be checked. Link the host interposer into the test.
#ifndef UVO_TESTS_SUPPORT_UTILS_LOG_ENV_H
#define UVO_TESTS_SUPPORT_UTILS_LOG_ENV_H

#include "host_root.h"
#include "log_capture.h"

class UtilsLogEnv {
public:
    // The utility library's levels.
    static constexpr uint32_t INFO = 4;
    static constexpr uint32_t WARN = 5;
    static constexpr uint32_t ERROR = 6;
    static constexpr uint32_t FATAL = 7;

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
