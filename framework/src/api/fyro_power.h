// Opening, powering and closing the accelerator device together with the
// vendor library's load and unload. All run with instanceMutex held.
#ifndef UVOFYROFW_FRAMEWORK_API_FYRO_POWER_H
#define UVOFYROFW_FRAMEWORK_API_FYRO_POWER_H

#include "api/fyro_framework_state.h"

// Opens the device, powers it up and loads the algorithm library: 0, or -1
// after logging with the device closed and nothing loaded.
int FyroPowerUp(FyroFrameworkState &state);
// Powers the device down (a refusal is logged only), closes it and unloads
// the algorithm library.
void FyroPowerDown(FyroFrameworkState &state);
// Called when the power count has dropped to 0: powers down now when no
// request is in flight, else leaves that to the last request's return.
void FyroPowerDownWhenIdle(FyroFrameworkState &state);
// Called after a request has been uncounted, with neither mutex held: runs a
// power-down left pending by FyroPowerDownWhenIdle once nothing is in flight.
void FyroFinishPendingPowerDown(FyroFrameworkState &state);

#endif
