/*
 * Builds request configurations, default parameters and test images by plain arithmetic, so equal
 * arguments give equal results. The longer ConfigFor adds parameters to what the shorter one
 * returns.
 */
#include "host/testing/request_setup.h"

#include <cstring>

namespace uvo_host {

FyroAppCfg ConfigFor(uint32_t module, uint32_t width, uint32_t height, uint32_t stride)
{
    // The first pair of each module in the flow table.
    static const int32_t kFlows[VORN_MODULE_COUNT][2] = {{4, 1}, {4, 0}, {0, 5}, {0, 4}, {2, 8}};
    FyroAppCfg cfg = {};
    // module indexes the table directly, so it must be below VORN_MODULE_COUNT.
    cfg.flowType = kFlows[module][0];
    cfg.appType = kFlows[module][1];
    cfg.width = width;
    cfg.height = height;
    cfg.stride = stride;
    return cfg;
}

FyroAppCfg ConfigFor(uint32_t module, uint32_t width, uint32_t height, uint32_t stride,
                     const VornAlgoParams &params)
{
    FyroAppCfg cfg = ConfigFor(module, width, height, stride);
    memcpy(cfg.algoParams, &params, sizeof params);
    return cfg;
}

VornAlgoParams DefaultParams(uint32_t width, uint32_t height)
{
    VornAlgoParams p = {};
    p.magic = VORN_PARAMS_MAGIC;
    // Half size, rounded down: a width of 641 gives 320.
    p.outWidth = width / 2;
    p.outHeight = height / 2;
    p.outStride = p.outWidth;
    p.motionThreshold = VORN_DEFAULT_MOTION_THRESHOLD;
    p.matchRadius = VORN_DEFAULT_MATCH_RADIUS;
    p.matchMaxCost = VORN_DEFAULT_MATCH_MAX_COST;
    p.cornerThreshold = VORN_DEFAULT_CORNER_THRESHOLD;
    return p;
}

void FillNoise(uint8_t *plane, uint32_t width, uint32_t height, uint32_t stride, uint32_t seed)
{
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < stride; ++x) {
            // The generator steps for padding bytes too, so the same seed with another stride
            // gives a different texture from the second line on. The top byte is used because the
            // low bits of such a generator repeat quickly.
            state = state * 1664525u + 1013904223u;
            plane[size_t(y) * stride + x] = x < width ? static_cast<uint8_t>(state >> 24) : 0xEE;
        }
    }
}

void FillSquares(uint8_t *plane, uint32_t width, uint32_t height, uint32_t stride, int dx, int dy)
{
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < stride; ++x) {
            // The shifted coordinates choose both shape and brightness, so a square keeps its
            // value when moved: with dx 5 the first left edge goes from x 6 to x 11.
            const int sx = int(x) - dx, sy = int(y) - dy;
            // 12-pixel squares on a 24-pixel grid, slightly varying brightness.
            const bool inside =
                sx >= 0 && sy >= 0 && sx % 24 >= 6 && sx % 24 < 18 && sy % 24 >= 6 && sy % 24 < 18;
            // Squares range from 180 to 239; the one in grid column 1, row 2 gets 180 + (7 + 26) =
            // 213.
            const uint8_t v = inside ? static_cast<uint8_t>(180 + (sx / 24 * 7 + sy / 24 * 13) % 60) : 20;
            plane[size_t(y) * stride + x] = x < width ? v : 0xEE;
        }
    }
}

} // namespace uvo_host
