/*
 * Plots one-pixel-wide marks into an RGB image with integer arithmetic, one Set call per point.
 */
#include "overlay.h"

#include <cstdlib>

namespace {
constexpr int CROSS_ARM = 3;
} // namespace

void DrawCross(RgbImage &image, int x, int y, uint8_t r, uint8_t g, uint8_t b)
{
    for (int d = -CROSS_ARM; d <= CROSS_ARM; ++d) {
        image.Set(x + d, y, r, g, b);
        image.Set(x, y + d, r, g, b);
    }
}

void DrawLine(RgbImage &image, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b)
{
    // Bresenham over every octant.
    int dx = std::abs(x1 - x0);
    int dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1;
    int sy = y0 < y1 ? 1 : -1;
    // From (0,0) to (4,2) err starts at 4 - 2 = 2, and the pixels are (0,0), (1,1), (2,1), (3,2),
    // (4,2).
    int err = dx + dy;
    while (true) {
        image.Set(x0, y0, r, g, b);
        if (x0 == x1 && y0 == y1) {
            return;
        }
        // Taken once, so both tests see the same error and a diagonal step can pass both.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}
