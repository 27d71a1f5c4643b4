// A FyroRequest naming dma-bufs, in the order given.
#ifndef UVO_FYRO_CLIENT_FYRO_REQUEST_H
#define UVO_FYRO_CLIENT_FYRO_REQUEST_H

#include <fyro_client/dma_buffer.h>
#include <uvofyrofw/fyro_interface.h>
#include <vector>

namespace fyro_client {

// At most FYRO_MAX_BUF_NUM of each are named.
FyroRequest MakeFyroRequest(const FyroAppCfg &cfg, const std::vector<const DmaBuffer *> &inputs,
                            const std::vector<const DmaBuffer *> &outputs);

} // namespace fyro_client

#endif
