// Carries out one driver request: reads the body that the algorithm library's
// pre-processing wrote, checks it against the dma-bufs it names, runs the
// module's operation on the device's view of them, and writes the result
// record into the instance's shared algorithm memory.
#ifndef UVO_HOST_EMULATOR_DEVICE_WORK_H
#define UVO_HOST_EMULATOR_DEVICE_WORK_H

#include "host/emulator/dma_buf.h"
#include <uvo_contracts/fyro_driver.h>

#include <cstdint>

namespace uvo_host {

// Returns 0, or the errno with which the driver refuses the request.
// `shared` is the algorithm buffer the driver holds for the request's
// instance, mapped with sharedSize bytes.
int RunRequest(const FyroDrvReq &req, DmaBuf &shared, uint32_t sharedSize);

} // namespace uvo_host

#endif
