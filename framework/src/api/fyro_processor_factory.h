// The table that picks the processor kind serving a (flowType, appType) pair.
#ifndef UVOFYROFW_FRAMEWORK_API_FYRO_PROCESSOR_FACTORY_H
#define UVOFYROFW_FRAMEWORK_API_FYRO_PROCESSOR_FACTORY_H

#include "processor/fyro_processor.h"
#include <memory>
#include <uvofyrofw/fyro_interface.h>

// A new processor of the kind that serves cfg, built from (devFd, instanceId,
// a copy of cfg); empty, after logging, when no kind serves the pair or the
// processor cannot be allocated.
std::shared_ptr<FyroProcessor> GetFyroProcessor(int devFd, int instanceId, const FyroAppCfg &cfg);

#endif
