#include "log_level.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace uvo_kolog {

namespace {

constexpr char kLevelVariable[] = "UVO_HOST_LOG_LEVEL";

struct LevelName {
    const char *name;
    int level;
};
constexpr LevelName kLevels[] = {
    {"debug", UVO_KOLOG_LEVEL_DEBUG},
    {"info", UVO_KOLOG_LEVEL_INFO},
    {"warn", UVO_KOLOG_LEVEL_WARN},
    {"error", UVO_KOLOG_LEVEL_ERROR},
};

// The device's services run at info unless told otherwise.
int LevelFromEnvironment()
{
    const char *value = getenv(kLevelVariable);
    if (value == nullptr || value[0] == '\0')
        return UVO_KOLOG_LEVEL_INFO;
    int level = LevelFromName(value);
    if (level < 0) {
        fprintf(stderr, "uvo host log service: %s=%s is none of debug, info, warn, error; using info\n",
                kLevelVariable, value);
        return UVO_KOLOG_LEVEL_INFO;
    }
    return level;
}

} // namespace

std::atomic<int> g_threshold{LevelFromEnvironment()};

int LevelFromName(const char *name)
{
    for (const LevelName &entry : kLevels) {
        if (strcmp(name, entry.name) == 0)
            return entry.level;
    }
    return -1;
}

} // namespace uvo_kolog

extern "C" {

int uvo_kolog_level(void)
{
    return uvo_kolog::g_threshold.load(std::memory_order_relaxed);
}

int uvo_kolog_set_level(int level)
{
    if (level < UVO_KOLOG_LEVEL_DEBUG || level > UVO_KOLOG_LEVEL_ERROR)
        return -1;
    return uvo_kolog::g_threshold.exchange(level, std::memory_order_relaxed);
}

} // extern "C"
