// Arguments of the reference library's depth-map entry points, all of the
// form (int a, void *b, int c, void *d, int e):
//   DepthInit(350, const VornDepthConfig *config, sizeof(VornDepthConfig), NULL, 0)
//   DepthAlgoCorePreprocessCall(350, const uint8_t *left, leftBytes, const uint8_t *right, rightBytes)
//   DepthAlgoCorePostprocessCall(350, uint8_t *disparity, disparityBytes, VornDepthStats *stats or NULL,
//                                sizeof(VornDepthStats) or 0)
// Pre-processing takes a rectified pair of 8-bit planes with the configured
// geometry; post-processing writes the disparity map (width x height bytes,
// packed) by block matching and the statistics. Each returns 0 or a negative
// VORN_DEPTH_E_* code.
#ifndef UVO_HOST_VORN_DEPTH_H
#define UVO_HOST_VORN_DEPTH_H

#include <cstddef>
#include <cstdint>

constexpr int VORN_DEPTH_E_VERSION = -1;  // first argument is not 350
constexpr int VORN_DEPTH_E_ARGUMENT = -2; // a pointer, size or configuration value is unusable
constexpr int VORN_DEPTH_E_STATE = -3;    // no DepthInit, or no pre-processed pair yet

constexpr uint32_t VORN_DEPTH_MAX_DISPARITY = 64;
constexpr uint32_t VORN_DEPTH_MAX_RADIUS = 3;
constexpr uint32_t VORN_DEPTH_MAX_SIDE = 4096;

struct VornDepthConfig {
    uint32_t width;        // 1..4096
    uint32_t height;       // 1..4096
    uint32_t stride;       // bytes per line of the input planes, >= width
    uint32_t maxDisparity; // largest disparity searched, 0..64
    uint32_t blockRadius;  // matching window (2r+1) x (2r+1), r 0..3
    uint32_t reserved;
};

struct VornDepthStats {
    uint64_t disparitySum; // sum of all disparities written
    uint32_t nonzero;      // pixels with a disparity above 0
    uint32_t largest;      // largest disparity written
};

static_assert(sizeof(VornDepthConfig) == 24, "VornDepthConfig layout");
static_assert(sizeof(VornDepthStats) == 16 && offsetof(VornDepthStats, nonzero) == 8,
              "VornDepthStats layout");

#endif
