/*
 * Maps a pair of flow and application type to the module that serves it, by a linear search of a
 * small constant table.
 */
#include "host/vendor/flow_table.h"

#include <uvo_host/vorn_formats.h>

namespace vorn {
namespace {

struct Flow {
    int32_t flowType;
    int32_t appType;
    VornModule module;
};

constexpr Flow kFlows[] = {
    {0, 4, VORN_MODULE_FM},   {0, 5, VORN_MODULE_FET}, {0, 12, VORN_MODULE_GR}, {1, 4, VORN_MODULE_FM},
    {1, 5, VORN_MODULE_FET},  {2, 8, VORN_MODULE_GR},  {3, 6, VORN_MODULE_GR},  {3, 9, VORN_MODULE_FE},
    {3, 10, VORN_MODULE_FET}, {4, 0, VORN_MODULE_FE},  {4, 1, VORN_MODULE_MT},  {4, 5, VORN_MODULE_FE},
};

} // namespace

// Returns -1 for an unlisted pair. No pair occurs twice, so the table's order does not matter.
int ModuleOfFlow(int32_t flowType, int32_t appType)
{
    for (const Flow &f : kFlows) {
        if (f.flowType == flowType && f.appType == appType)
            return static_cast<int>(f.module);
    }
    return -1;
}

// True for the pair (1, 5) alone; (0, 5) selects the same module but is not coherent.
bool IsCoherentFlow(int32_t flowType, int32_t appType)
{
    return flowType == 1 && appType == 5;
}

} // namespace vorn
