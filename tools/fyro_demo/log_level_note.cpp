/*
 * Words the start-up note on the log level from the UVO_HOST_LOG_LEVEL environment variable: unset
 * and empty count alike, and names match in lower case only.
 */
#include "log_level_note.h"

#include <cstdlib>

std::string LogLevelNote()
{
    const char *level = std::getenv("UVO_HOST_LOG_LEVEL");
    if (level == nullptr || level[0] == '\0') {
        return "the log service's default (info on the host platform)";
    }
    const std::string name = level;
    if (name == "debug" || name == "info" || name == "warn" || name == "error") {
        return name + " (UVO_HOST_LOG_LEVEL)";
    }
    return "info (UVO_HOST_LOG_LEVEL=" + name + " names no level)";
}
