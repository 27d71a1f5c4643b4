// The five processor kinds, one per processing module of the accelerator.
#ifndef UVOFYROFW_FRAMEWORK_PROCESSOR_FYRO_PROCESSOR_KINDS_H
#define UVOFYROFW_FRAMEWORK_PROCESSOR_FYRO_PROCESSOR_KINDS_H

#include "processor/fyro_kind_processor.h"

// This class adds no members and overrides nothing, so it behaves as FyroKindProcessor does with
// the MT table.
class MtProcessor final : public FyroKindProcessor {
public:
    // Defined in the source file because the table it passes to the base has internal linkage
    // there.
    MtProcessor(int devFd, int instanceId, const FyroAppCfg &cfg);
};

class FeProcessor final : public FyroKindProcessor {
public:
    FeProcessor(int devFd, int instanceId, const FyroAppCfg &cfg);
};

class FetProcessor final : public FyroKindProcessor {
public:
    FetProcessor(int devFd, int instanceId, const FyroAppCfg &cfg);
};

class FmProcessor final : public FyroKindProcessor {
public:
    FmProcessor(int devFd, int instanceId, const FyroAppCfg &cfg);
};

class GrProcessor final : public FyroKindProcessor {
public:
    GrProcessor(int devFd, int instanceId, const FyroAppCfg &cfg);
};

#endif
