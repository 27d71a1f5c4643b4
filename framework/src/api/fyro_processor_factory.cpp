/*
 * Turns a configuration into a processor by searching a constant table for its exact (flowType,
 * appType) pair and calling the maker function in that row. Several pairs may share one kind, and
 * a pair without a row yields an empty pointer.
 */
#include "api/fyro_processor_factory.h"

#include "log/fyro_log.h"
#include "processor/fyro_processor_kinds.h"

namespace {

using ProcessorMaker = std::shared_ptr<FyroProcessor> (*)(int devFd, int instanceId, const FyroAppCfg &cfg);

// Gives each kind's construction the same function signature, so that the table can hold plain
// pointers to it.
template <typename Kind> std::shared_ptr<FyroProcessor> Make(int devFd, int instanceId, const FyroAppCfg &cfg)
{
    return MakeSharedNoThrow<Kind>(devFd, instanceId, cfg);
}

struct FactoryRow {
    int32_t flowType;
    int32_t appType;
    ProcessorMaker make;
};

// Being within CheckStartCfg's limits is not enough: (3, 9) gives an FeProcessor, while (2, 4)
// passes that check but has no row here.
constexpr FactoryRow FACTORY[] = {
    {0, 4, Make<FmProcessor>}, {0, 5, Make<FetProcessor>}, {0, 12, Make<GrProcessor>},
    {1, 4, Make<FmProcessor>}, {1, 5, Make<FetProcessor>}, {2, 8, Make<GrProcessor>},
    {3, 6, Make<GrProcessor>}, {3, 9, Make<FeProcessor>},  {3, 10, Make<FetProcessor>},
    {4, 0, Make<FeProcessor>}, {4, 1, Make<MtProcessor>},  {4, 5, Make<FeProcessor>},
};

} // namespace

std::shared_ptr<FyroProcessor> GetFyroProcessor(int devFd, int instanceId, const FyroAppCfg &cfg)
{
    std::shared_ptr<FyroProcessor> processor;
    for (const FactoryRow &row : FACTORY) {
        if (row.flowType == cfg.flowType && row.appType == cfg.appType) {
            processor = row.make(devFd, instanceId, cfg);
            break;
        }
    }
    // Reached with an empty pointer both when no row matched and when the maker could not
    // allocate.
    if (!processor) {
        FYRO_LOGE("GetFyroProcessor", "fyro failed to get processor flowType(%d), appType(%d)", cfg.flowType,
                  cfg.appType);
    }
    return processor;
}
