// Diagnostics of the accelerator framework, written through the platform log
// service with the accelerator's label.
#ifndef UVOFYROFW_FRAMEWORK_LOG_FYRO_LOG_H
#define UVOFYROFW_FRAMEWORK_LOG_FYRO_LOG_H

#include <buffer_internal/fyro_log_label.h>

#define FYRO_LOG_MODULE "uvo_fyro"
// Framework messages begin with module word, operation name and source line.
#define FYRO_LOG_PREFIX "%s:%s:%d: "

#define FYRO_LOGE(op, fmt, ...)                                                                              \
    ZETO::Kodiag::Kolog::Error(FYRO_LOG_LABEL, FYRO_LOG_PREFIX fmt, FYRO_LOG_MODULE, op, __LINE__,           \
                               ##__VA_ARGS__)
#define FYRO_LOGI(op, fmt, ...)                                                                              \
    ZETO::Kodiag::Kolog::Info(FYRO_LOG_LABEL, FYRO_LOG_PREFIX fmt, FYRO_LOG_MODULE, op, __LINE__,            \
                              ##__VA_ARGS__)
#define FYRO_LOGD(op, fmt, ...)                                                                              \
    ZETO::Kodiag::Kolog::Debug(FYRO_LOG_LABEL, FYRO_LOG_PREFIX fmt, FYRO_LOG_MODULE, op, __LINE__,           \
                               ##__VA_ARGS__)
// An error whose whole format, FYRO_LOG_PREFIX included, is a constant chosen
// at run time (a processor kind's own message texts).
#define FYRO_LOGE_PREFIXED(op, prefixedFmt)                                                                  \
    ZETO::Kodiag::Kolog::Error(FYRO_LOG_LABEL, prefixedFmt, FYRO_LOG_MODULE, op, __LINE__)

#endif
