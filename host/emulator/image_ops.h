// The image operations the emulated device carries out, one per module, on
// 8-bit planes. Their exact definitions are in docs/host-platform.md.
#ifndef UVO_HOST_EMULATOR_IMAGE_OPS_H
#define UVO_HOST_EMULATOR_IMAGE_OPS_H

#include "host/vendor/include/uvo_host/vorn_formats.h"

#include <cstdint>

namespace uvo_host {

struct Plane {
    uint8_t *data;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
};

// mt: 255 where |cur - prev| > threshold, else 0. Returns the pixels set.
uint32_t MotionMask(const Plane &prev, const Plane &cur, const Plane &out, uint32_t threshold);
// fe: min(255, (|dx| + |dy|) >> shift) with central differences, edges
// replicated. Returns the nonzero pixels.
uint32_t GradientMagnitude(const Plane &in, const Plane &out, uint32_t shift);
// gr: bilinear resize with pixel centres aligned and 8-bit weights.
void ResizeBilinear(const Plane &in, const Plane &out);

struct ListResult {
    uint32_t written;
    uint32_t found;
};

// fet: Harris corners above threshold that are strict local maxima, in
// raster order, with their census descriptors; at most capacity written.
ListResult DetectCorners(const Plane &in, int64_t threshold, VornKeypoint *out, uint32_t capacity);
// fm: for each keypoint of `first`, the keypoint of `second` within radius
// with the smallest descriptor distance (the lowest index on ties), kept when
// that distance is at most maxCost.
ListResult MatchKeypoints(const VornKeypoint *first, uint32_t firstCount, const VornKeypoint *second,
                          uint32_t secondCount, uint32_t radius, uint32_t maxCost, VornMatch *out,
                          uint32_t capacity);

} // namespace uvo_host

#endif
