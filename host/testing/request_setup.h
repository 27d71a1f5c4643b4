// Building blocks of accelerator requests for tests and benchmarks:
// configurations for a module's flow and deterministic image content.
#ifndef UVO_HOST_TESTING_REQUEST_SETUP_H
#define UVO_HOST_TESTING_REQUEST_SETUP_H

#include <uvo_host/vorn_formats.h>
#include <uvofyrofw/fyro_interface.h>

#include <cstdint>

namespace uvo_host {

// A configuration of the first (flowType, appType) pair that selects module,
// with default algorithm parameters.
FyroAppCfg ConfigFor(uint32_t module, uint32_t width, uint32_t height, uint32_t stride);
// The same with explicit algorithm parameters.
FyroAppCfg ConfigFor(uint32_t module, uint32_t width, uint32_t height, uint32_t stride,
                     const VornAlgoParams &params);
// Default parameters with the magic set, ready to be changed.
VornAlgoParams DefaultParams(uint32_t width, uint32_t height);

// Fills a plane with a pseudo-random texture from seed; bytes between width
// and stride get 0xEE, so that a read of them shows.
void FillNoise(uint8_t *plane, uint32_t width, uint32_t height, uint32_t stride, uint32_t seed);
// Fills a plane with dark background and bright axis-aligned squares (corners
// to find), shifted by (dx, dy).
void FillSquares(uint8_t *plane, uint32_t width, uint32_t height, uint32_t stride, int dx, int dy);

} // namespace uvo_host

#endif
