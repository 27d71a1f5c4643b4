// What the utility library logs through KologBasePrint: a host root and a
// log capture at its daemon socket, both living for the whole test process.
// The test executable links the host interposer.
#ifndef UVO_TESTS_SUPPORT_UTILS_LOGS_H
#define UVO_TESTS_SUPPORT_UTILS_LOGS_H

#include "host_root.h"
#include "log_capture.h"

#include <cstdint>

// Levels of the utility library's messages.
constexpr uint32_t UTILS_LEVEL_INFO = 4;
constexpr uint32_t UTILS_LEVEL_WARN = 5;
constexpr uint32_t UTILS_LEVEL_ERROR = 6;
constexpr uint32_t UTILS_LEVEL_FATAL = 7;

inline LogCapture &UtilsLogs()
{
    static HostRoot root;
    static LogCapture capture(root.Path());
    return capture;
}

#endif
