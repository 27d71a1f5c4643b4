// Process-wide state behind the accelerator's entry points: the device
// descriptor, the power reference count, the instance table and the count of
// requests in flight, with the two mutexes that guard them. Lock order:
// instanceMutex before processMutex, and before a processor kind's mutex.
#ifndef UVOFYROFW_FRAMEWORK_API_FYRO_FRAMEWORK_STATE_H
#define UVOFYROFW_FRAMEWORK_API_FYRO_FRAMEWORK_STATE_H

#include "processor/fyro_processor.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <uvofyrofw/fyro_interface.h>

// One instance slot; slot i belongs to instance id i + 1.
struct FyroInstanceSlot {
    int32_t id = 0; // 0 while free
    // Set once BufferInit and SetAlgoFuncs have finished: only then may
    // requests and stops reach the processor.
    bool ready = false;
    // Requests of this instance between their instance check and their
    // return; changed under processMutex (counted under instanceMutex too).
    // Stops wait for them, so every request in flight is counted in a live
    // slot.
    int32_t requestsInFlight = 0;
    std::shared_ptr<FyroProcessor> processor;
};

struct FyroFrameworkState {
    const char *devicePath = FYRO_DEVICE_PATH;
    int devFd = -1;                          // under instanceMutex; -1 while closed
    std::atomic<int32_t> fyroPowerRef{0}; // instances holding the device open and powered
    std::mutex instanceMutex;             // table, devFd, power-up/down, library load/unload
    std::mutex processMutex;              // requestsInFlight changes and the final power-down
    FyroInstanceSlot slots[FYRO_MAX_USER];
};

// The one state of the process. Destroyed at unload, which drops the
// processors still registered without powering the device down.
FyroFrameworkState &FrameworkState();

#endif
