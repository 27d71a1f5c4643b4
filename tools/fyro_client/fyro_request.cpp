/*
 * Builds a request from a configuration and two buffer lists, storing descriptors and sizes but no
 * ownership, so the buffers must outlive the request's use.
 */
#include <fyro_client/fyro_request.h>

#include <algorithm>

namespace fyro_client {
namespace {

uint32_t Fill(FyroBufInfo *infos, const std::vector<const DmaBuffer *> &buffers)
{
    // The cap keeps writes inside infos; slots past count stay zeroed from req{}.
    size_t count = std::min<size_t>(buffers.size(), FYRO_MAX_BUF_NUM);
    for (size_t i = 0; i < count; ++i) {
        infos[i] = {buffers[i]->Fd(), static_cast<uint32_t>(buffers[i]->Size())};
    }
    return static_cast<uint32_t>(count);
}

} // namespace

FyroRequest MakeFyroRequest(const FyroAppCfg &cfg, const std::vector<const DmaBuffer *> &inputs,
                            const std::vector<const DmaBuffer *> &outputs)
{
    FyroRequest req{};
    req.cfg = cfg;
    req.inputCnt = Fill(req.inputs, inputs);
    req.outputCnt = Fill(req.outputs, outputs);
    return req;
}

} // namespace fyro_client
