// Opening, powering and closing the accelerator device together with the
// vendor library's load and unload. All run with instanceMutex held.
#ifndef UVOFYROFW_FRAMEWORK_API_FYRO_POWER_H
#define UVOFYROFW_FRAMEWORK_API_FYRO_POWER_H

#include "api/fyro_framework_state.h"

// Opens the device, powers it up and loads the algorithm library: 0, or -1
// after logging with the device closed and nothing loaded.
int FyroPowerUp(FyroFrameworkState &state);
// Powers the device down (a refusal is logged only), closes it and unloads
// the algorithm library. Run with processMutex held too; no request is in
// flight then, since stops wait for the requests of their instance.
void FyroPowerDown(FyroFrameworkState &state);

#endif
