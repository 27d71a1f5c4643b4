// A FyroRequest naming dma-bufs, in the order given.
#ifndef UVO_FYRO_DEMO_FYRO_REQUEST_H
#define UVO_FYRO_DEMO_FYRO_REQUEST_H

#include "dma_buffer.h"
#include <uvofyrofw/fyro_interface.h>
#include <vector>

// At most FYRO_MAX_BUF_NUM of each are used.
FyroRequest MakeFyroRequest(const FyroAppCfg &cfg, const std::vector<const DmaBuffer *> &inputs,
                            const std::vector<const DmaBuffer *> &outputs);

#endif
