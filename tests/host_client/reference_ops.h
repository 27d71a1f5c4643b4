// Plain reference versions of the device's operations, written from their
// definitions for the tests: packed outputs (width bytes per line).
#ifndef UVO_TESTS_HOST_CLIENT_REFERENCE_OPS_H
#define UVO_TESTS_HOST_CLIENT_REFERENCE_OPS_H

#include <uvo_host/vorn_formats.h>

#include <cstdint>
#include <vector>

namespace uvo_host {

struct RefPlane {
    const uint8_t *data;
    int width;
    int height;
    int stride;
    int At(int x, int y) const { return data[y * stride + x]; }
};

std::vector<uint8_t> RefMotion(const RefPlane &prev, const RefPlane &cur, int threshold);
std::vector<uint8_t> RefGradient(const RefPlane &in, int shift);
std::vector<uint8_t> RefResize(const RefPlane &in, int outWidth, int outHeight);
// Every corner found, in raster order.
std::vector<VornKeypoint> RefCorners(const RefPlane &in, int64_t threshold);
// Every match found.
std::vector<VornMatch> RefMatches(const std::vector<VornKeypoint> &a, const std::vector<VornKeypoint> &b,
                                  int radius, int maxCost);

} // namespace uvo_host

#endif
