/*
 * Computes the expected results in plain integer arithmetic, so a test can compare them exactly.
 * The image functions walk a RefPlane in raster order and append to a vector they return, with no
 * state kept between calls. RefPlane::At checks no bounds: RefGradient and RefResize therefore
 * read through Clamped, which repeats the edge pixels, while Score refuses points too near the
 * border. RefCorners combines Score and Census into keypoints, and RefMatches pairs two such lists
 * by position and descriptor.
 */
#include "reference_ops.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>

namespace uvo_host {
namespace {

// Needs a plane of at least 1x1, since std::clamp requires its upper bound not to be below its
// lower one. With width 4, x = -1 reads column 0 and x = 4 reads column 3.
int Clamped(const RefPlane &p, int x, int y)
{
    return p.At(std::clamp(x, 0, p.width - 1), std::clamp(y, 0, p.height - 1));
}

// Harris score at (x, y), or nothing outside the two-pixel border.
bool Score(const RefPlane &p, int x, int y, int64_t *score)
{
    // The 3x3 window below takes differences one pixel further out, so it reaches x - 2 to x + 2.
    // At width 5 just x = 2 passes. On false, *score is left unset.
    if (x < 2 || y < 2 || x > p.width - 3 || y > p.height - 3)
        return false;
    // 64 bits are needed: nine squares of up to 255 * 255 sum to 585225, and a product of two such
    // sums is about 3.4e11.
    int64_t sxx = 0, syy = 0, sxy = 0;
    for (int j = y - 1; j <= y + 1; ++j) {
        for (int i = x - 1; i <= x + 1; ++i) {
            const int64_t gx = p.At(i + 1, j) - p.At(i - 1, j);
            const int64_t gy = p.At(i, j + 1) - p.At(i, j - 1);
            sxx += gx * gx;
            syy += gy * gy;
            sxy += gx * gy;
        }
    }
    // With sxx = syy = 100 and sxy = 0 the score is 10000 - 40000 / 16 = 7500. A straight edge
    // with sxx = 100 and the rest 0 gives -625.
    const int64_t trace = sxx + syy;
    *score = sxx * syy - sxy * sxy - trace * trace / 16;
    return true;
}

// Packs 24 comparisons with the centre, bit 0 for (-2, -2) and bit 12 for the pixel right of the
// centre. Equal pixels give 0. Reads are not clamped, so the caller must have passed Score's
// border test first.
uint32_t Census(const RefPlane &p, int x, int y)
{
    uint32_t bits = 0;
    int n = 0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            if (i == 0 && j == 0)
                continue;
            if (p.At(x + i, y + j) > p.At(x, y))
                bits |= 1u << n;
            ++n;
        }
    }
    return bits;
}

} // namespace

// prev must be at least as large as cur. The comparison is strict: at threshold 10 a difference of
// 10 gives 0 and 11 gives 255.
std::vector<uint8_t> RefMotion(const RefPlane &prev, const RefPlane &cur, int threshold)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < cur.height; ++y) {
        for (int x = 0; x < cur.width; ++x)
            out.push_back(std::abs(cur.At(x, y) - prev.At(x, y)) > threshold ? 255 : 0);
    }
    return out;
}

std::vector<uint8_t> RefGradient(const RefPlane &in, int shift)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            const int dx = Clamped(in, x + 1, y) - Clamped(in, x - 1, y);
            const int dy = Clamped(in, x, y + 1) - Clamped(in, x, y - 1);
            // The shift comes before the cap: dx = -200 and dy = 120 sum to 320, which gives 160
            // at shift 1 and 255 at shift 0.
            out.push_back(static_cast<uint8_t>(std::min(255, (std::abs(dx) + std::abs(dy)) >> shift)));
        }
    }
    return out;
}

std::vector<uint8_t> RefResize(const RefPlane &in, int outWidth, int outHeight)
{
    // Source centre of output pixel o: (o + 0.5) * in / out - 0.5, in 1/256 steps.
    auto source = [](int o, int inSize, int outSize) {
        // Reducing 4 pixels to 2, o = 0 gives 4 * 128 / 2 - 128 = 128, halfway between pixels 0
        // and 1. Enlarging 2 to 4, o = 0 gives -64, which the clamp raises to 0.
        const int64_t pos = (int64_t(2 * o + 1) * inSize * 128) / outSize - 128;
        return std::clamp<int64_t>(pos, 0, int64_t(inSize - 1) * 256);
    };
    std::vector<uint8_t> out;
    for (int oy = 0; oy < outHeight; ++oy) {
        const int64_t sy = source(oy, in.height, outHeight);
        for (int ox = 0; ox < outWidth; ++ox) {
            const int64_t sx = source(ox, in.width, outWidth);
            const int x = int(sx / 256), y = int(sy / 256), fx = int(sx % 256), fy = int(sy % 256);
            const int64_t top = Clamped(in, x, y) * (256 - fx) + Clamped(in, x + 1, y) * fx;
            const int64_t bottom = Clamped(in, x, y + 1) * (256 - fx) + Clamped(in, x + 1, y + 1) * fx;
            // Both weights are in 1/256, so the sum is scaled by 65536, and adding half of that
            // rounds to nearest. On the last row or column the fraction is 0, so the repeated
            // neighbour has no weight.
            out.push_back(static_cast<uint8_t>((top * (256 - fy) + bottom * fy + 32768) / 65536));
        }
    }
    return out;
}

std::vector<VornKeypoint> RefCorners(const RefPlane &in, int64_t threshold)
{
    std::vector<VornKeypoint> corners;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            int64_t s;
            if (!Score(in, x, y, &s) || s < threshold)
                continue;
            bool strongest = true;
            for (int j = -1; j <= 1; ++j) {
                for (int i = -1; i <= 1; ++i) {
                    int64_t other;
                    // A tie also rules the point out, so two adjacent points with equal scores
                    // remove each other. Neighbours that Score refuses do not compete.
                    if ((i != 0 || j != 0) && Score(in, x + i, y + j, &other) && other >= s)
                        strongest = false;
                }
            }
            if (strongest)
                corners.push_back(VornKeypoint{uint16_t(x), uint16_t(y), Census(in, x, y), s});
        }
    }
    return corners;
}

std::vector<VornMatch> RefMatches(const std::vector<VornKeypoint> &a, const std::vector<VornKeypoint> &b,
                                  int radius, int maxCost)
{
    std::vector<VornMatch> matches;
    for (size_t i = 0; i < a.size(); ++i) {
        int best = -1, bestCost = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            if (std::abs(a[i].x - b[j].x) > radius || std::abs(a[i].y - b[j].y) > radius)
                continue;
            const int cost = int(std::bitset<32>(a[i].descriptor ^ b[j].descriptor).count());
            // The strict comparison keeps the earliest entry of b when costs tie.
            if (best < 0 || cost < bestCost) {
                best = int(j);
                bestCost = cost;
            }
        }
        // A cost equal to maxCost still matches. Nothing marks b's entry as taken, so several
        // entries of a may share it.
        if (best >= 0 && bestCost <= maxCost)
            matches.push_back(VornMatch{uint32_t(i), uint32_t(best), uint32_t(bestCost), 0});
    }
    return matches;
}

} // namespace uvo_host
