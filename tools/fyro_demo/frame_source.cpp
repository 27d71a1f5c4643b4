/*
 * Computes each frame from its index alone, either by drawing moving shapes or by shifting the
 * input image. The constructor used decides which, and Bounce turns a frame number into a position
 * in both cases. Frame changes no member, which lets the flow threads in main.cpp share one
 * source.
 */
#include "frame_source.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Pixels per frame that the panned image and the shapes move.
constexpr int PAN_STEP_X = 2;
// Only PannedFrame uses these two steps; the shapes have their own speeds in SyntheticFrame.
constexpr int PAN_STEP_Y = 1;

// Clips to the image, with x1 and y1 exclusive, so a rectangle partly outside draws just its
// visible part.
void FillRect(GrayImage &img, int x0, int y0, int w, int h, uint8_t value)
{
    int x1 = std::min<int>(x0 + w, static_cast<int>(img.width));
    int y1 = std::min<int>(y0 + h, static_cast<int>(img.height));
    for (int y = std::max(y0, 0); y < y1; ++y) {
        for (int x = std::max(x0, 0); x < x1; ++x) {
            img.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = value;
        }
    }
}

// The bounds are inclusive on both sides of the centre, so a disc is 2 * r + 1 pixels wide before
// clipping.
void FillDisc(GrayImage &img, int cx, int cy, int r, uint8_t value)
{
    for (int y = std::max(cy - r, 0); y <= std::min<int>(cy + r, static_cast<int>(img.height) - 1); ++y) {
        for (int x = std::max(cx - r, 0); x <= std::min<int>(cx + r, static_cast<int>(img.width) - 1); ++x) {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
                img.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = value;
            }
        }
    }
}

// Position on a path that bounces between 0 and span.
int Bounce(int start, int step, int span)
{
    // A shape as large as the image has no room to move; returning 0 also avoids a modulo by zero.
    if (span <= 0) {
        return 0;
    }
    // One period is 2 * span, out and back. With span 10, step 13 from 0 gives 13, which mirrors
    // to 7.
    int p = (start + step) % (2 * span);
    // The remainder keeps the sign of its dividend: step -3 gives -3, then 17, which mirrors to 3.
    if (p < 0) {
        p += 2 * span;
    }
    return p < span ? p : 2 * span - p;
}

} // namespace

FrameSource::FrameSource(uint32_t width, uint32_t height)
    : m_width(width), m_height(height), m_synthetic(true)
{
}

FrameSource::FrameSource(GrayImage image)
    : m_width(image.width), m_height(image.height), m_synthetic(false), m_image(std::move(image))
{
}

GrayImage FrameSource::Frame(uint32_t index) const
{
    return m_synthetic ? SyntheticFrame(index) : PannedFrame(index);
}

GrayImage FrameSource::SyntheticFrame(uint32_t index) const
{
    GrayImage img(m_width, m_height);
    int w = static_cast<int>(m_width);
    int h = static_cast<int>(m_height);
    int t = static_cast<int>(index);
    // A still, textured background: a soft diagonal ramp with a checker.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The ramp stays within 40 to 99, so with the checker's 12 the sum is at most 111 and
            // fits a byte.
            int ramp = 40 + (x + y) * 60 / (w + h);
            int checker = (((x / 32) + (y / 32)) & 1) ? 12 : 0;
            img.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = static_cast<uint8_t>(ramp + checker);
        }
    }
    // A sixth of the shorter side, 80 for 640x480, but at least 8.
    int side = std::max(8, std::min(w, h) / 6);
    // Each span is the image side less the shape's size, which keeps the shapes inside the picture
    // as they bounce.
    FillRect(img, Bounce(0, t * 5, w - side), Bounce(h / 5, t * 3, h - side), side, side, 230);
    FillRect(img, Bounce(w / 2, -t * 4, w - side / 2), Bounce(h / 2, t * 2, h - side), side / 2, side, 200);
    int r = side / 2;
    FillDisc(img, r + Bounce(w / 3, t * 3, w - 2 * r), r + Bounce(0, t * 4, h - 2 * r), r, 250);
    FillDisc(img, r + Bounce(2 * w / 3, -t * 2, w - 2 * r), r + Bounce(h / 2, -t * 3, h - 2 * r), r / 2, 15);
    return img;
}

GrayImage FrameSource::PannedFrame(uint32_t index) const
{
    GrayImage img(m_width, m_height);
    int w = static_cast<int>(m_width);
    int h = static_cast<int>(m_height);
    // Back and forth over an eighth of the image, edges clamped.
    int dx = Bounce(0, static_cast<int>(index) * PAN_STEP_X, std::max(1, w / 8));
    // For a 640x480 image dx runs from 0 to 80 and dy from 0 to 60. The lower bound of 1 keeps the
    // span positive for tiny images.
    int dy = Bounce(0, static_cast<int>(index) * PAN_STEP_Y, std::max(1, h / 8));
    for (int y = 0; y < h; ++y) {
        // Where the shift passes the border, the last row or column is repeated instead of reading
        // outside the image.
        int sy = std::min(y + dy, h - 1);
        for (int x = 0; x < w; ++x) {
            int sx = std::min(x + dx, w - 1);
            img.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) =
                m_image.At(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
        }
    }
    return img;
}
