/*
 * Runs five image operations on the CPU over caller-owned 8-bit planes, reaching every row through
 * its stride. Three of them fill an output plane: a thresholded difference, a gradient and a
 * resize. The other two form a chain, where corner detection writes keypoints with census
 * descriptors and matching pairs two such lists by the number of differing descriptor bits.
 * Callers supply planes and arrays of fitting size, and nothing is kept between calls.
 */
#include "host/emulator/image_ops.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace uvo_host {
namespace {

uint8_t *Row(const Plane &p, uint32_t y)
{
    return p.data + static_cast<size_t>(y) * p.stride;
}

// Takes a signed 64-bit value so that callers can pass y - 1 at y = 0 and get row 0 back. The
// limit must be at least 1, because limit - 1 is unsigned and wraps at 0.
uint32_t Clamp(int64_t v, uint32_t limit)
{
    return static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(v, 0), limit - 1));
}

// Source position of output coordinate o in 1/256 units, pixel centres
// aligned, clamped to [0, (in - 1) * 256].
uint32_t SourcePosition(uint32_t o, uint32_t in, uint32_t out)
{
    // Halving 4 pixels to 2, output 0 gives 1 * 4 * 128 / 2 - 128 = 128, halfway between pixels 0
    // and 1. Enlarging 2 to 4, output 0 gives -64, which the clamp raises to 0.
    int64_t pos = (static_cast<int64_t>(2 * o + 1) * in * 128) / out - 128;
    return static_cast<uint32_t>(
        std::min<int64_t>(std::max<int64_t>(pos, 0), static_cast<int64_t>(in - 1) * 256));
}

// Sets one bit for each of the 24 neighbours brighter than the centre, in raster order from bit 0
// at the top left. The pixel must lie at least two pixels inside every edge, as nothing is clamped
// here.
uint32_t Census(const Plane &p, uint32_t x, uint32_t y)
{
    const uint8_t centre = Row(p, y)[x];
    uint32_t bits = 0;
    int bit = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        const uint8_t *row = Row(p, y + dy);
        for (int dx = -2; dx <= 2; ++dx) {
            if (dx == 0 && dy == 0)
                continue;
            if (row[x + dx] > centre)
                bits |= 1U << bit;
            ++bit;
        }
    }
    return bits;
}

} // namespace

uint32_t MotionMask(const Plane &prev, const Plane &cur, const Plane &out, uint32_t threshold)
{
    uint32_t set = 0;
    for (uint32_t y = 0; y < out.height; ++y) {
        const uint8_t *a = Row(prev, y);
        const uint8_t *b = Row(cur, y);
        uint8_t *o = Row(out, y);
        for (uint32_t x = 0; x < out.width; ++x) {
            // The comparison is strict, so a difference equal to the threshold counts as still,
            // and a threshold of 255 or more leaves the mask empty.
            const bool moved = static_cast<uint32_t>(std::abs(b[x] - a[x])) > threshold;
            o[x] = moved ? 255 : 0;
            set += moved;
        }
    }
    return set;
}

// The output must not share memory with the input: each pixel is still read as a neighbour after
// its own result has been stored.
uint32_t GradientMagnitude(const Plane &in, const Plane &out, uint32_t shift)
{
    uint32_t nonzero = 0;
    for (uint32_t y = 0; y < in.height; ++y) {
        const uint8_t *up = Row(in, Clamp(int64_t(y) - 1, in.height));
        const uint8_t *row = Row(in, y);
        const uint8_t *down = Row(in, Clamp(int64_t(y) + 1, in.height));
        uint8_t *o = Row(out, y);
        for (uint32_t x = 0; x < in.width; ++x) {
            const int dx = row[Clamp(int64_t(x) + 1, in.width)] - row[Clamp(int64_t(x) - 1, in.width)];
            const int dy = down[x] - up[x];
            // The sum reaches at most 510, so a shift of 1 already fits a byte and only a shift of
            // 0 can saturate.
            const int mag = std::min(255, (std::abs(dx) + std::abs(dy)) >> shift);
            o[x] = static_cast<uint8_t>(mag);
            nonzero += mag != 0;
        }
    }
    return nonzero;
}

void ResizeBilinear(const Plane &in, const Plane &out)
{
    std::vector<uint32_t> xs(out.width);
    for (uint32_t ox = 0; ox < out.width; ++ox)
        xs[ox] = SourcePosition(ox, in.width, out.width);
    for (uint32_t oy = 0; oy < out.height; ++oy) {
        const uint32_t sy = SourcePosition(oy, in.height, out.height);
        const uint32_t y0 = sy >> 8, ay = sy & 255;
        const uint8_t *r0 = Row(in, y0);
        // On the last row y0 + 1 would be past the plane; ay is 0 there, so reusing the row
        // changes nothing.
        const uint8_t *r1 = Row(in, std::min(y0 + 1, in.height - 1));
        uint8_t *o = Row(out, oy);
        for (uint32_t ox = 0; ox < out.width; ++ox) {
            const uint32_t x0 = xs[ox] >> 8, ax = xs[ox] & 255;
            const uint32_t x1 = std::min(x0 + 1, in.width - 1);
            const uint32_t top = r0[x0] * (256 - ax) + r0[x1] * ax;
            const uint32_t bottom = r1[x0] * (256 - ax) + r1[x1] * ax;
            // The weights total 65536 and 32768 rounds to nearest; the largest sum, 255 * 65536 +
            // 32768, still fits 32 bits.
            o[ox] = static_cast<uint8_t>((top * (256 - ay) + bottom * ay + 32768) >> 16);
        }
    }
}

ListResult DetectCorners(const Plane &in, int64_t threshold, VornKeypoint *out, uint32_t capacity)
{
    ListResult result = {0, 0};
    const uint32_t w = in.width, h = in.height;
    // Smaller planes have no pixel with a complete 5x5 neighbourhood, which both the score and the
    // census need.
    if (w < 5 || h < 5)
        return result;
    // Central differences inside a one-pixel border.
    std::vector<int32_t> gx(size_t(w) * h, 0), gy(size_t(w) * h, 0);
    for (uint32_t y = 1; y + 1 < h; ++y) {
        for (uint32_t x = 1; x + 1 < w; ++x) {
            gx[size_t(y) * w + x] = Row(in, y)[x + 1] - Row(in, y)[x - 1];
            gy[size_t(y) * w + x] = Row(in, y + 1)[x] - Row(in, y - 1)[x];
        }
    }
    // Harris score over a 3x3 window, defined inside a two-pixel border.
    std::vector<int64_t> score(size_t(w) * h, 0);
    for (uint32_t y = 2; y + 2 < h; ++y) {
        for (uint32_t x = 2; x + 2 < w; ++x) {
            int64_t sxx = 0, syy = 0, sxy = 0;
            for (uint32_t j = y - 1; j <= y + 1; ++j) {
                for (uint32_t i = x - 1; i <= x + 1; ++i) {
                    const int64_t a = gx[size_t(j) * w + i], b = gy[size_t(j) * w + i];
                    sxx += a * a;
                    syy += b * b;
                    sxy += a * b;
                }
            }
            // Determinant minus a sixteenth of the squared trace. Sums of 160, 160 and 0 score
            // 25600 - 6400 = 19200, while an edge with 160, 0 and 0 scores -1600.
            score[size_t(y) * w + x] = sxx * syy - sxy * sxy - (((sxx + syy) * (sxx + syy)) >> 4);
        }
    }
    for (uint32_t y = 2; y + 2 < h; ++y) {
        for (uint32_t x = 2; x + 2 < w; ++x) {
            const int64_t s = score[size_t(y) * w + x];
            if (s < threshold)
                continue;
            bool peak = true;
            for (uint32_t j = y - 1; j <= y + 1 && peak; ++j) {
                for (uint32_t i = x - 1; i <= x + 1; ++i) {
                    // Border entries hold a filler 0, not a score, and would wrongly suppress
                    // peaks when the threshold admits scores of 0 or less.
                    const bool inside = j >= 2 && j + 2 < h && i >= 2 && i + 2 < w;
                    // With >=, two equal neighbours suppress each other, so a plateau yields no
                    // corner.
                    if ((i != x || j != y) && inside && score[size_t(j) * w + i] >= s) {
                        peak = false;
                        break;
                    }
                }
            }
            if (!peak)
                continue;
            // Counting goes on once the array is full, so found > written tells the caller that
            // the list was cut short.
            if (result.written < capacity) {
                out[result.written] =
                    VornKeypoint{static_cast<uint16_t>(x), static_cast<uint16_t>(y), Census(in, x, y), s};
                ++result.written;
            }
            ++result.found;
        }
    }
    return result;
}

ListResult MatchKeypoints(const VornKeypoint *first, uint32_t firstCount, const VornKeypoint *second,
                          uint32_t secondCount, uint32_t radius, uint32_t maxCost, VornMatch *out,
                          uint32_t capacity)
{
    ListResult result = {0, 0};
    for (uint32_t i = 0; i < firstCount; ++i) {
        // secondCount marks "no candidate yet", and 33 exceeds the largest distance between 32-bit
        // descriptors, so the first candidate in range is always taken.
        uint32_t best = secondCount, bestCost = 33;
        for (uint32_t j = 0; j < secondCount; ++j) {
            if (uint32_t(std::abs(int(first[i].x) - int(second[j].x))) > radius ||
                uint32_t(std::abs(int(first[i].y) - int(second[j].y))) > radius)
                continue;
            const uint32_t cost =
                static_cast<uint32_t>(__builtin_popcount(first[i].descriptor ^ second[j].descriptor));
            if (cost < bestCost) {
                best = j;
                bestCost = cost;
            }
        }
        if (best == secondCount || bestCost > maxCost)
            continue;
        if (result.written < capacity)
            out[result.written++] = VornMatch{i, best, bestCost, 0};
        ++result.found;
    }
    return result;
}

} // namespace uvo_host
