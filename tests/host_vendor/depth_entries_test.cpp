// The reference library's depth-map entry points: the call sequence, argument
// checks, and the disparity map against a plain block-matching reference.
#include "host/testing/request_setup.h"
#include <uvo_contracts/vornfyro_entries.h>

#include <uvo_host/vorn_depth.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace uvo_host {
namespace {

// A right view: the left one shifted left by `shift` pixels (edge replicated).
std::vector<uint8_t> ShiftedLeft(const std::vector<uint8_t> &left, int w, int h, int stride, int shift)
{
    // Only the first w bytes of each row are written, so the padding up to the stride stays 0. At
    // the right edge the last pixel repeats: with w 40 and shift 3, x = 38 reads column 39.
    std::vector<uint8_t> right(left.size(), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            right[size_t(y * stride + x)] = left[size_t(y * stride + std::min(x + shift, w - 1))];
    }
    return right;
}

// For each pixel, tries every allowed disparity and sums the absolute differences over a square
// block of 2 * rad + 1 pixels a side; the cheapest disparity wins. The result is packed, w bytes a
// row without the stride's padding.
std::vector<uint8_t> RefDisparity(const std::vector<uint8_t> &l, const std::vector<uint8_t> &r,
                                  const VornDepthConfig &c)
{
    const int w = int(c.width), h = int(c.height), s = int(c.stride), rad = int(c.blockRadius);
    // Coordinates are clamped to the picture, so a block that hangs over an edge, or is moved past
    // it by d, reads repeated border pixels.
    auto at = [&](const std::vector<uint8_t> &p, int x, int y) {
        return int(p[size_t(std::clamp(y, 0, h - 1) * s + std::clamp(x, 0, w - 1))]);
    };
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int best = 0;
            // -1 means no cost yet. Disparity 0 is tried at every pixel, so it is always replaced.
            long bestCost = -1;
            // The matching pixel x - d must lie inside the right view: at x = 2 with a maximum of
            // 8, only 0, 1 and 2 are tried.
            for (int d = 0; d <= std::min(int(c.maxDisparity), x); ++d) {
                long cost = 0;
                for (int j = -rad; j <= rad; ++j) {
                    for (int i = -rad; i <= rad; ++i)
                        cost += std::abs(at(l, x + i, y + j) - at(r, x + i - d, y + j));
                }
                // Strictly less, so the smallest disparity wins a tie. The library must settle
                // ties the same way for the maps to be equal.
                if (bestCost < 0 || cost < bestCost) {
                    best = d;
                    bestCost = cost;
                }
            }
            out.push_back(uint8_t(best));
        }
    }
    return out;
}

TEST(DepthEntries, DisparityOfAShiftedPair)
{
    // The rows cover a padded and an unpadded stride and block radii 0 to 2. Each shift is within
    // its maximum disparity (3 of 8, 5 of 16, 2 of 4), so it can be found.
    struct Case {
        uint32_t w, h, stride, maxDisparity, radius;
        int shift;
    } cases[] = {{40, 30, 48, 8, 1, 3}, {33, 17, 33, 16, 2, 5}, {64, 20, 80, 4, 0, 2}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " shift " << k.shift);
        const VornDepthConfig config = {k.w, k.h, k.stride, k.maxDisparity, k.radius, 0};
        std::vector<uint8_t> left(size_t(k.h) * k.stride);
        FillNoise(left.data(), k.w, k.h, k.stride, k.w);
        std::vector<uint8_t> right = ShiftedLeft(left, int(k.w), int(k.h), int(k.stride), k.shift);

        // The three entry points carry state from one to the next: the configuration given here
        // governs the pair handed over next, and the last call delivers the map. The cast is
        // needed because the parameter is not const.
        ASSERT_EQ(DepthInit(FYRO_VERSION, const_cast<VornDepthConfig *>(&config), sizeof config, nullptr, 0),
                  0);
        ASSERT_EQ(DepthAlgoCorePreprocessCall(FYRO_VERSION, left.data(), int(left.size()), right.data(),
                                              int(right.size())),
                  0);
        // 255 is above every maximum disparity used here, so a pixel the library left unwritten
        // shows up as a mismatch.
        std::vector<uint8_t> disparity(size_t(k.w) * k.h, 0xFF);
        VornDepthStats stats = {};
        ASSERT_EQ(DepthAlgoCorePostprocessCall(FYRO_VERSION, disparity.data(), int(disparity.size()), &stats,
                                               sizeof stats),
                  0);
        const std::vector<uint8_t> want = RefDisparity(left, right, config);
        EXPECT_EQ(disparity, want);
        // The expected statistics are worked out from the reference map, not from the library's
        // output, so an error in the map cannot hide one in the figures.
        uint64_t sum = 0;
        uint32_t nonzero = 0, largest = 0;
        for (uint8_t d : want) {
            sum += d;
            nonzero += d > 0;
            largest = std::max<uint32_t>(largest, d);
        }
        EXPECT_EQ(stats.disparitySum, sum);
        EXPECT_EQ(stats.nonzero, nonzero);
        EXPECT_EQ(stats.largest, largest);
        // Away from the left border the shift is found.
        EXPECT_EQ(disparity[size_t(k.h / 2) * k.w + k.w / 2], uint8_t(k.shift));
    }
}

TEST(DepthEntries, CallsAreCheckedAndOrdered)
{
    // An acceptable configuration; the refusals below each change one thing about the call or the
    // record.
    VornDepthConfig config = {32, 16, 32, 8, 1, 0};
    std::vector<uint8_t> plane(32 * 16, 9), out(32 * 16);
    EXPECT_EQ(DepthInit(349, &config, sizeof config, nullptr, 0), VORN_DEPTH_E_VERSION);
    EXPECT_EQ(DepthInit(FYRO_VERSION, nullptr, sizeof config, nullptr, 0), VORN_DEPTH_E_ARGUMENT);
    EXPECT_EQ(DepthInit(FYRO_VERSION, &config, sizeof config - 1, nullptr, 0), VORN_DEPTH_E_ARGUMENT);
    // In turn: no width, a stride of 31 under a width of 32, a maximum disparity of 65, and a
    // block radius of 4.
    for (VornDepthConfig bad : {VornDepthConfig{0, 16, 32, 8, 1, 0}, VornDepthConfig{32, 16, 31, 8, 1, 0},
                                VornDepthConfig{32, 16, 32, 65, 1, 0}, VornDepthConfig{32, 16, 32, 8, 4, 0}})
        EXPECT_EQ(DepthInit(FYRO_VERSION, &bad, sizeof bad, nullptr, 0), VORN_DEPTH_E_ARGUMENT);

    // The refused calls above must not stand in the way of a correct one.
    ASSERT_EQ(DepthInit(FYRO_VERSION, &config, sizeof config, nullptr, 0), 0);
    EXPECT_EQ(DepthAlgoCorePostprocessCall(FYRO_VERSION, out.data(), int(out.size()), nullptr, 0),
              VORN_DEPTH_E_STATE)
        << "nothing pre-processed since the initialisation";
    // A plane is 32 * 16 = 512 bytes, and this call offers 511 for the left one.
    EXPECT_EQ(DepthAlgoCorePreprocessCall(FYRO_VERSION, plane.data(), int(plane.size()) - 1, plane.data(),
                                          int(plane.size())),
              VORN_DEPTH_E_ARGUMENT);
    EXPECT_EQ(DepthAlgoCorePreprocessCall(FYRO_VERSION, plane.data(), int(plane.size()), nullptr, 0),
              VORN_DEPTH_E_ARGUMENT);
    EXPECT_EQ(
        DepthAlgoCorePreprocessCall(1, plane.data(), int(plane.size()), plane.data(), int(plane.size())),
        VORN_DEPTH_E_VERSION);
    // Succeeds without a new DepthInit, so the refused calls before it left the initialised state
    // usable.
    ASSERT_EQ(DepthAlgoCorePreprocessCall(FYRO_VERSION, plane.data(), int(plane.size()), plane.data(),
                                          int(plane.size())),
              0);
    EXPECT_EQ(DepthAlgoCorePostprocessCall(FYRO_VERSION, out.data(), int(out.size()) - 1, nullptr, 0),
              VORN_DEPTH_E_ARGUMENT);
    VornDepthStats stats;
    // The statistics are optional, as the null pointer with size 0 below shows, but a record that
    // is passed must come with its proper size.
    EXPECT_EQ(DepthAlgoCorePostprocessCall(FYRO_VERSION, out.data(), int(out.size()), &stats, 8),
              VORN_DEPTH_E_ARGUMENT);
    // The two refusals above did not use up the pre-processed pair, so it can still be fetched.
    EXPECT_EQ(DepthAlgoCorePostprocessCall(FYRO_VERSION, out.data(), int(out.size()), nullptr, 0), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0)) << "a flat pair has disparity 0";
}

} // namespace
} // namespace uvo_host
