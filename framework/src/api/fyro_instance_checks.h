// Validation of what callers pass to the entry points.
#ifndef UVOFYROFW_FRAMEWORK_API_FYRO_INSTANCE_CHECKS_H
#define UVOFYROFW_FRAMEWORK_API_FYRO_INSTANCE_CHECKS_H

#include "api/fyro_framework_state.h"
#include <uvofyrofw/fyro_interface.h>

// 0 when cfg names a flow and an image the accelerator takes, else -1 after
// logging.
int CheckStartCfg(const FyroAppCfg &cfg);
// The id of the first free slot (lowest first), or -1 after logging.
int GetInstanceId(const FyroFrameworkState &state);
// With instanceMutex held: 0 when instanceId names a started instance ready
// for requests, else -1 after logging. The device check comes first.
int CheckInstanceId(const FyroFrameworkState &state, int instanceId);

#endif
