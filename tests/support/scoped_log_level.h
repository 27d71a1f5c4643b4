// The host platform log service's level for the life of the object; the
// previous level again after.
#ifndef UVO_TESTS_SUPPORT_SCOPED_LOG_LEVEL_H
#define UVO_TESTS_SUPPORT_SCOPED_LOG_LEVEL_H

#include <uvo_host/kolog_control.h>

class ScopedLogLevel {
public:
    explicit ScopedLogLevel(int level) : previous_(uvo_kolog_set_level(level)) {}
    ~ScopedLogLevel() { uvo_kolog_set_level(previous_); }
    ScopedLogLevel(const ScopedLogLevel &) = delete;
    ScopedLogLevel &operator=(const ScopedLogLevel &) = delete;

private:
    int previous_;
};

#endif
