// Logging of the utility library: every message goes through KologBasePrint
// with the utility library's label. Formats mark each value "%{public}" or
// "%{private}"; unmarked values are sent as "<private>". UTILS_LOGF reports
// a fatal condition and returns: it never stops the program.
#ifndef UVOFYROFW_LOG_BASE_INTERNAL_UTILS_LOG_H
#define UVOFYROFW_LOG_BASE_INTERNAL_UTILS_LOG_H

#include <uvofyrofw/kolog_base.h>

#define UTILS_LOG_TYPE KOLOG_TYPE_CORE
#define UTILS_LOG_DOMAIN 0xD003D00u
#define UTILS_LOG_TAG "utils_base"

#define UTILS_LOG_AT(level, ...)                                                                             \
    ((void)KologBasePrint(UTILS_LOG_TYPE, (level), UTILS_LOG_DOMAIN, UTILS_LOG_TAG, __VA_ARGS__))

#define UTILS_LOGI(...) UTILS_LOG_AT(KOLOG_LEVEL_INFO, __VA_ARGS__)
#define UTILS_LOGW(...) UTILS_LOG_AT(KOLOG_LEVEL_WARN, __VA_ARGS__)
#define UTILS_LOGE(...) UTILS_LOG_AT(KOLOG_LEVEL_ERROR, __VA_ARGS__)
#define UTILS_LOGF(...) UTILS_LOG_AT(KOLOG_LEVEL_FATAL, __VA_ARGS__)

#endif
