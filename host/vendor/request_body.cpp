/*
 * Turns one algorithm call into the body of a driver request, refusing calls whose buffer counts,
 * descriptors, sizes or geometry do not fit the module. A table gives each module its operation
 * and the kinds of its buffers. DescribeRequest looks up that row, resolves the configuration's
 * parameters, then passes the buffers through Reference, which both records and checks them. No
 * state is kept between calls, and the sequence number is left 0 for the caller to fill in.
 */
#include "host/vendor/request_body.h"

#include "host/vendor/flow_table.h"

#include <cstring>
#include <fcntl.h>

namespace vorn {
namespace {

struct ModuleShape {
    VornOperation operation;
    uint32_t inputs;
    bool inputsArePlanes;
    bool outputIsPlane;
};

// Indexed by module number, so each row must sit at the position of its VornModule value.
constexpr ModuleShape kShapes[VORN_MODULE_COUNT] = {
    {VORN_OP_MOTION_MASK, 2, true, true}, // mt
    {VORN_OP_GRADIENT, 1, true, true},    // fe
    {VORN_OP_CORNERS, 1, true, false},    // fet
    {VORN_OP_MATCH, 2, false, false},     // fm
    {VORN_OP_RESIZE, 1, true, true},      // gr
};

bool GeometryValid(uint32_t width, uint32_t height, uint32_t stride)
{
    return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && stride >= width;
}

VornAlgoParams ResolveParams(const FyroAppCfg &cfg)
{
    VornAlgoParams p;
    memcpy(&p, cfg.algoParams, sizeof p);
    if (p.magic == VORN_PARAMS_MAGIC)
        return p;
    // Zero is already the default of gradientShift and maxKeypoints, so neither is set below.
    p = VornAlgoParams{};
    p.magic = VORN_PARAMS_MAGIC;
    // A side of 1 halves to 0, which GeometryValid would refuse, so it becomes 1.
    p.outWidth = cfg.width / 2 > 0 ? cfg.width / 2 : 1;
    p.outHeight = cfg.height / 2 > 0 ? cfg.height / 2 : 1;
    p.outStride = p.outWidth;
    p.motionThreshold = VORN_DEFAULT_MOTION_THRESHOLD;
    p.matchRadius = VORN_DEFAULT_MATCH_RADIUS;
    p.matchMaxCost = VORN_DEFAULT_MATCH_MAX_COST;
    p.cornerThreshold = VORN_DEFAULT_CORNER_THRESHOLD;
    return p;
}

// A request buffer as a plane of the given geometry, or as a list (0, 0, 0).
bool Reference(const FyroAlgoMem &mem, uint32_t width, uint32_t height, uint32_t stride, VornBufferRef *ref)
{
    *ref = VornBufferRef{mem.fd, mem.size, width, height, stride, 0};
    if (!DescriptorOpen(mem.fd) || mem.size == 0)
        return false;
    if (width == 0)
        return true;
    // The last line needs only width bytes, not a full stride: 640x480 with stride 704 takes 479 *
    // 704 + 640 = 337856 bytes. The 64-bit product keeps a huge stride from wrapping around and
    // passing.
    return uint64_t(height - 1) * stride + width <= mem.size;
}

} // namespace

bool DescriptorOpen(int fd)
{
    return fd >= 0 && fcntl(fd, F_GETFD) >= 0;
}

bool DescribeRequest(int module, const FyroAlgoParam &param, VornRequestBody *body)
{
    if (module < 0 || module >= static_cast<int>(VORN_MODULE_COUNT))
        return false;
    const FyroAppCfg &cfg = *param.appCfg;
    const ModuleShape &shape = kShapes[module];
    const VornAlgoParams p = ResolveParams(cfg);
    if (param.inputCnt != shape.inputs || param.outputCnt != 1)
        return false;
    if (shape.inputsArePlanes && !GeometryValid(cfg.width, cfg.height, cfg.stride))
        return false;
    if (module == VORN_MODULE_FE && p.gradientShift > VORN_MAX_GRADIENT_SHIFT)
        return false;
    if (module == VORN_MODULE_GR && !GeometryValid(p.outWidth, p.outHeight, p.outStride))
        return false;

    // Clears the unused references too, since the caller copies the whole body into the driver
    // request. A refusal after this point leaves body partly filled.
    memset(body, 0, sizeof *body);
    body->magic = VORN_BODY_MAGIC;
    body->version = VORN_BODY_VERSION;
    body->module = static_cast<uint32_t>(module);
    body->operation = shape.operation;
    body->flags = IsCoherentFlow(cfg.flowType, cfg.appType) ? VORN_BODY_FLAG_COHERENT : 0;
    body->inputCount = shape.inputs;
    body->outputCount = 1;
    body->params = p;
    for (uint32_t i = 0; i < shape.inputs; ++i) {
        const bool ok = shape.inputsArePlanes
                            ? Reference(param.inputs[i], cfg.width, cfg.height, cfg.stride, &body->inputs[i])
                            : Reference(param.inputs[i], 0, 0, 0, &body->inputs[i]) &&
                                  param.inputs[i].size >= sizeof(VornListHeader);
        if (!ok)
            return false;
    }
    // A list output must hold at least one entry: 32 bytes, 16 for the header and 16 for the
    // entry.
    if (!shape.outputIsPlane)
        return Reference(param.outputs[0], 0, 0, 0, &body->outputs[0]) &&
               VornListCapacity(param.outputs[0].size) > 0;
    if (module == VORN_MODULE_GR)
        return Reference(param.outputs[0], p.outWidth, p.outHeight, p.outStride, &body->outputs[0]);
    return Reference(param.outputs[0], cfg.width, cfg.height, cfg.stride, &body->outputs[0]);
}

} // namespace vorn
