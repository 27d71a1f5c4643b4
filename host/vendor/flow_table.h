// The module each (flowType, appType) pair of a configuration runs on.
#ifndef UVO_HOST_VENDOR_FLOW_TABLE_H
#define UVO_HOST_VENDOR_FLOW_TABLE_H

#include <cstdint>

namespace vorn {

// The module number, or -1 for a pair no module serves.
int ModuleOfFlow(int32_t flowType, int32_t appType);
// Requests of this flow reach the device through its coherent port.
bool IsCoherentFlow(int32_t flowType, int32_t appType);

} // namespace vorn

#endif
