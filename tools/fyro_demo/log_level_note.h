// Which level the platform log service keeps the framework's records at, as
// far as the demo can tell: on the host platform UVO_HOST_LOG_LEVEL names it
// (run --log-level sets it); elsewhere it is the platform's own.
#ifndef UVO_FYRO_DEMO_LOG_LEVEL_NOTE_H
#define UVO_FYRO_DEMO_LOG_LEVEL_NOTE_H

#include <string>

// "info", "debug (UVO_HOST_LOG_LEVEL)", "info (UVO_HOST_LOG_LEVEL=x names no level)", ...
std::string LogLevelNote();

#endif
