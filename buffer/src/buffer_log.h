// Diagnostics of the buffer layer, written through the platform log service
// with the accelerator's label. Each message carries its own short prefix
// ("%s: ", "%s(%d): ") in the format.
#ifndef UVOFYROFW_BUFFER_BUFFER_LOG_H
#define UVOFYROFW_BUFFER_BUFFER_LOG_H

#include <buffer_internal/fyro_log_label.h>

#define FYRO_BUF_LOGE(fmt, ...) ZETO::Kodiag::Kolog::Error(FYRO_LOG_LABEL, fmt, ##__VA_ARGS__)
#define FYRO_BUF_LOGI(fmt, ...) ZETO::Kodiag::Kolog::Info(FYRO_LOG_LABEL, fmt, ##__VA_ARGS__)
#define FYRO_BUF_LOGD(fmt, ...) ZETO::Kodiag::Kolog::Debug(FYRO_LOG_LABEL, fmt, ##__VA_ARGS__)

#endif
