// Each module's operation, run end to end by the hand-written client (the
// algorithm library's pre- and post-processing around the emulated device,
// cache model on), checked against the plain references at several
// geometries: odd widths, strides larger than the width, up- and downscales.
#include "host/testing/direct_client.h"
#include "host/testing/host_fixture.h"
#include "host/testing/request_setup.h"
#include "reference_ops.h"
#include <fyro_client/dma_buffer.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace uvo_host {

using fyro_client::DmaBuffer;
namespace {

// Runs each module's operation on the emulated device and compares the result byte by byte, or
// entry by entry, with a plain reference computed from the same input. A test fills its inputs
// through the CPU, Run sends one request through a short-lived client, and the Expect and Read
// helpers invalidate the output before they look at it. Image outputs start as 0xEE so that stray
// writes into the row padding show. Keypoint and match lists carry a header whose count says how
// many entries follow.
struct Geometry {
    uint32_t width, height, stride;
};

// The second has no padding and odd sides; the others leave 8, 11, 16 and 15 bytes after each row.
const Geometry kGeometries[] = {{40, 40, 48}, {41, 37, 41}, {53, 29, 64}, {64, 48, 80}, {97, 61, 112}};

size_t PlaneBytes(uint32_t height, uint32_t stride)
{
    // Widened before the multiplication so that the product is not cut to 32 bits. The last row's
    // padding is included.
    return size_t(height) * stride;
}

RefPlane RefOf(const DmaBuffer &buf, const Geometry &g)
{
    return RefPlane{buf.Data(), int(g.width), int(g.height), int(g.stride)};
}

// An output plane prefilled with 0xEE (flushed), so that writes outside the
// geometry show.
std::unique_ptr<DmaBuffer> OutputPlane(uint32_t height, uint32_t stride)
{
    auto out = std::make_unique<DmaBuffer>(PlaneBytes(height, stride));
    memset(out->Data(), 0xEE, out->Size());
    // Without this flush the 0xEE would sit in the CPU's lines alone, and the invalidate in
    // ExpectPlane would drop it and fail the padding check.
    out->EndWrite();
    return out;
}

// Compares an output plane (after invalidating it) with a packed reference;
// bytes between width and stride must still hold 0xEE.
void ExpectPlane(const DmaBuffer &out, uint32_t width, uint32_t height, uint32_t stride,
                 const std::vector<uint8_t> &expected)
{
    ASSERT_TRUE(out.BeginRead());
    // Guards the indexing below. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    ASSERT_EQ(expected.size(), size_t(width) * height);
    int wrong = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < stride; ++x) {
            const uint8_t got = out.Data()[size_t(y) * stride + x];
            // The two planes are indexed differently: the output by stride, the reference by
            // width. With width 53 and stride 64, x from 53 to 63 has no reference pixel and must
            // be 0xEE.
            const uint8_t want = x < width ? expected[size_t(y) * width + x] : 0xEE;
            // The increment runs only on a mismatch, so every wrong byte is counted but just the
            // first five are printed.
            if (got != want && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << int(got) << " != " << int(want);
        }
    }
    EXPECT_EQ(wrong, 0);
}

std::vector<VornKeypoint> ReadKeypoints(const DmaBuffer &list, uint32_t *found = nullptr)
{
    // The device wrote the list behind the CPU's cache, so header and entries are stale until this
    // call.
    list.BeginRead();
    VornListHeader header;
    memcpy(&header, list.Data(), sizeof header);
    EXPECT_EQ(header.magic, VORN_KEYPOINTS_MAGIC);
    if (found != nullptr)
        *found = header.found;
    const auto *entries = reinterpret_cast<const VornKeypoint *>(list.Data() + sizeof header);
    // Copies the entries, so the result may outlive the list. Only count entries are stored, while
    // found may be larger when the list was cut.
    return std::vector<VornKeypoint>(entries, entries + header.count);
}

void ExpectKeypoints(const std::vector<VornKeypoint> &got, const std::vector<VornKeypoint> &want)
{
    // Must stop here on a difference, since the loop indexes both lists. Entries are compared by
    // position, so their order is part of the result.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
        EXPECT_EQ(got[i].descriptor, want[i].descriptor) << i;
        EXPECT_EQ(got[i].score, want[i].score) << i;
    }
}

class OperationsTest : public testing::Test {
protected:
    // Runs one request of module with cfg on a fresh client; expects success.
    void Run(uint32_t module, const FyroAppCfg &cfg, const std::vector<const DmaBuffer *> &in,
             const std::vector<const DmaBuffer *> &out)
    {
        // The client ends with this call, so requests share nothing through it. Outputs are left
        // without an invalidate, which the caller's helper has to do.
        DirectClient client(module, cfg);
        ASSERT_TRUE(client.Ready());
        ASSERT_EQ(client.Process(cfg, in, out), DirectClient::kOk);
    }

    HostFixture host_;
};

TEST_F(OperationsTest, MotionMask)
{
    for (const Geometry &g : kGeometries) {
        SCOPED_TRACE(testing::Message() << g.width << "x" << g.height << " stride " << g.stride);
        DmaBuffer prev(PlaneBytes(g.height, g.stride)), cur(PlaneBytes(g.height, g.stride));
        FillNoise(prev.Data(), g.width, g.height, g.stride, 1);
        memcpy(cur.Data(), prev.Data(), cur.Size());
        // Every seventh byte, padding included, grows by 40 to 52, so the threshold of 45 falls
        // inside the range: byte 0 gains 40, byte 7 gains 47. Sums wrap at 256, so 250 + 47
        // becomes 41, a difference of 209.
        for (uint32_t i = 0; i < cur.Size(); i += 7)
            cur.Data()[i] = static_cast<uint8_t>(cur.Data()[i] + 40 + i % 13);
        auto out = OutputPlane(g.height, g.stride);
        VornAlgoParams p = DefaultParams(g.width, g.height);
        p.motionThreshold = 45;
        Run(VORN_MODULE_MT, ConfigFor(VORN_MODULE_MT, g.width, g.height, g.stride, p), {&prev, &cur},
            {out.get()});
        ExpectPlane(*out, g.width, g.height, g.stride, RefMotion(RefOf(prev, g), RefOf(cur, g), 45));
    }
}

TEST_F(OperationsTest, GradientMagnitude)
{
    for (const Geometry &g : kGeometries) {
        for (uint32_t shift : {0u, 2u}) {
            SCOPED_TRACE(testing::Message()
                         << g.width << "x" << g.height << " stride " << g.stride << " shift " << shift);
            DmaBuffer in(PlaneBytes(g.height, g.stride));
            // The width serves as the seed, which gives each geometry its own noise.
            FillNoise(in.Data(), g.width, g.height, g.stride, g.width);
            auto out = OutputPlane(g.height, g.stride);
            VornAlgoParams p = DefaultParams(g.width, g.height);
            p.gradientShift = shift;
            Run(VORN_MODULE_FE, ConfigFor(VORN_MODULE_FE, g.width, g.height, g.stride, p), {&in},
                {out.get()});
            // The reference takes the same shift, so the 0 and 2 runs each have their own expected
            // plane.
            ExpectPlane(*out, g.width, g.height, g.stride, RefGradient(RefOf(in, g), int(shift)));
        }
    }
}

TEST_F(OperationsTest, BilinearResize)
{
    for (const Geometry &g : kGeometries) {
        // Half size, enlarged with padding, a fixed small size and a single pixel. For the 41x37
        // plane the first two are 20x18 with stride 20 and 54x55 with stride 70, as integer
        // division rounds down.
        const Geometry outs[] = {{g.width / 2, g.height / 2, g.width / 2},
                                 {g.width + 13, g.height * 3 / 2, g.width + 29},
                                 {17, 9, 32},
                                 {1, 1, 1}};
        for (const Geometry &o : outs) {
            SCOPED_TRACE(testing::Message() << g.width << "x" << g.height << " stride " << g.stride << " to "
                                            << o.width << "x" << o.height << " stride " << o.stride);
            DmaBuffer in(PlaneBytes(g.height, g.stride));
            FillNoise(in.Data(), g.width, g.height, g.stride, 7);
            auto out = OutputPlane(o.height, o.stride);
            VornAlgoParams p = DefaultParams(g.width, g.height);
            // The output has its own geometry, separate from the input's that ConfigFor receives.
            p.outWidth = o.width;
            p.outHeight = o.height;
            p.outStride = o.stride;
            Run(VORN_MODULE_GR, ConfigFor(VORN_MODULE_GR, g.width, g.height, g.stride, p), {&in},
                {out.get()});
            ExpectPlane(*out, o.width, o.height, o.stride,
                        RefResize(RefOf(in, g), int(o.width), int(o.height)));
        }
    }
}

TEST_F(OperationsTest, DefaultResizeHalvesThePlane)
{
    const Geometry g = {64, 48, 64};
    DmaBuffer in(PlaneBytes(g.height, g.stride));
    FillNoise(in.Data(), g.width, g.height, g.stride, 3);
    // OutputPlane takes height before stride: 24 rows of 32 bytes.
    auto out = OutputPlane(24, 32);
    // No parameters are passed, so the 32x24 size and the stride of 32 have to come from the
    // defaults.
    Run(VORN_MODULE_GR, ConfigFor(VORN_MODULE_GR, g.width, g.height, g.stride), {&in}, {out.get()});
    ExpectPlane(*out, 32, 24, 32, RefResize(RefOf(in, g), 32, 24));
}

TEST_F(OperationsTest, Corners)
{
    for (const Geometry &g : kGeometries) {
        for (bool squares : {true, false}) {
            SCOPED_TRACE(testing::Message() << g.width << "x" << g.height << " stride " << g.stride
                                            << (squares ? " squares" : " noise"));
            DmaBuffer in(PlaneBytes(g.height, g.stride));
            if (squares)
                FillSquares(in.Data(), g.width, g.height, g.stride, 3, 5);
            else
                FillNoise(in.Data(), g.width, g.height, g.stride, 11);
            VornAlgoParams p = DefaultParams(g.width, g.height);
            // The noise threshold does not fit in 32 bits, so it must keep its full width on the
            // way to the device.
            p.cornerThreshold = squares ? VORN_DEFAULT_CORNER_THRESHOLD : 5000000000LL;
            // Room for 4096 corners, so that the list is not cut and found can equal the number of
            // entries.
            DmaBuffer list(sizeof(VornListHeader) + 4096 * sizeof(VornKeypoint));
            Run(VORN_MODULE_FET, ConfigFor(VORN_MODULE_FET, g.width, g.height, g.stride, p), {&in}, {&list});
            const std::vector<VornKeypoint> want = RefCorners(RefOf(in, g), p.cornerThreshold);
            // Makes sure that the comparison is not between two empty lists.
            EXPECT_FALSE(want.empty());
            uint32_t found = 0;
            ExpectKeypoints(ReadKeypoints(list, &found), want);
            EXPECT_EQ(found, want.size());
        }
    }
}

TEST_F(OperationsTest, CornerListsStopAtTheirCapacityAndCountAllFound)
{
    const Geometry g = {97, 61, 112};
    DmaBuffer in(PlaneBytes(g.height, g.stride));
    FillSquares(in.Data(), g.width, g.height, g.stride, 0, 0);
    const std::vector<VornKeypoint> all = RefCorners(RefOf(in, g), VORN_DEFAULT_CORNER_THRESHOLD);
    // More than five corners are needed for the limits of 3 and 2 below to cut anything.
    ASSERT_GT(all.size(), 5u);
    // The buffer's size is the limit in the first case and maxKeypoints in the second; the third
    // fits exactly. A maxKeypoints of 0 sets no limit of its own.
    struct {
        size_t entries;
        uint32_t maxKeypoints;
        size_t expected;
    } cases[] = {{3, 0, 3}, {all.size() + 10, 2, 2}, {all.size(), 0, all.size()}};
    for (const auto &c : cases) {
        DmaBuffer list(sizeof(VornListHeader) + c.entries * sizeof(VornKeypoint));
        VornAlgoParams p = DefaultParams(g.width, g.height);
        p.maxKeypoints = c.maxKeypoints;
        Run(VORN_MODULE_FET, ConfigFor(VORN_MODULE_FET, g.width, g.height, g.stride, p), {&in}, {&list});
        uint32_t found = 0;
        // A cut list must be the beginning of the full one, in the same order, not some other
        // selection.
        ExpectKeypoints(ReadKeypoints(list, &found),
                        std::vector<VornKeypoint>(all.begin(), all.begin() + long(c.expected)));
        EXPECT_EQ(found, all.size());
    }
}

// A keypoint list written by the CPU and flushed.
std::unique_ptr<DmaBuffer> ListOf(const std::vector<VornKeypoint> &points, size_t capacity)
{
    // The capacity must be at least the number of points, as the copy below does not check it.
    auto list = std::make_unique<DmaBuffer>(sizeof(VornListHeader) + capacity * sizeof(VornKeypoint));
    const VornListHeader header = {VORN_KEYPOINTS_MAGIC, uint32_t(points.size()), uint32_t(points.size()), 0};
    memcpy(list->Data(), &header, sizeof header);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!points.empty())
        memcpy(list->Data() + sizeof header, points.data(), points.size() * sizeof(VornKeypoint));
    list->EndWrite();
    return list;
}

std::vector<VornMatch> ReadMatches(const DmaBuffer &list)
{
    // As with keypoints, the CPU has to drop its old lines before it reads what the device wrote.
    list.BeginRead();
    VornListHeader header;
    memcpy(&header, list.Data(), sizeof header);
    EXPECT_EQ(header.magic, VORN_MATCHES_MAGIC);
    const auto *entries = reinterpret_cast<const VornMatch *>(list.Data() + sizeof header);
    return std::vector<VornMatch>(entries, entries + header.count);
}

void ExpectMatches(const std::vector<VornMatch> &got, const std::vector<VornMatch> &want)
{
    // Ends the helper before the loop could index past the shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << i;
        EXPECT_EQ(got[i].second, want[i].second) << i;
        EXPECT_EQ(got[i].cost, want[i].cost) << i;
    }
}

TEST_F(OperationsTest, MatchingOfKeypointLists)
{
    // Points with descriptors close in Hamming distance and positions near
    // and far; ties go to the lower index.
    std::vector<VornKeypoint> a, b;
    // A fixed start and unsigned arithmetic that wraps give the same points on every run.
    uint32_t state = 12345;
    for (int i = 0; i < 60; ++i) {
        state = state * 1664525u + 1013904223u;
        // x stays below 200 and y below 150; the whole state serves as the descriptor.
        a.push_back(VornKeypoint{uint16_t(state % 200), uint16_t((state >> 8) % 150), state, 0});
    }
    for (int i = 0; i < 70; ++i) {
        // With 70 points made from 60, the last ten reuse the first ten sources, so some points of
        // a have two close candidates.
        const VornKeypoint &src = a[size_t(i) % a.size()];
        state = state * 1664525u + 1013904223u;
        // A bit is set only where all three shifted copies have it, about one in eight. The shift
        // by 19 leaves 13 bits, so at most 13 flip and usually one or two.
        const uint32_t flips = (state >> 3) & (state >> 11) & (state >> 19); // a few bits
        // Offsets run from -20 to 20. A result below zero wraps in 16 bits: 5 - 20 becomes 65521,
        // far from every point of a.
        b.push_back(VornKeypoint{uint16_t(src.x + (state % 41) - 20),
                                 uint16_t(src.y + ((state >> 6) % 41) - 20), src.descriptor ^ flips, 0});
    }
    // Between them the pairs make the cost or the radius the tighter limit, and set each to zero
    // once. Descriptors of 32 bits differ in at most 32, so that cost rejects nothing.
    struct {
        uint32_t radius, maxCost;
    } params[] = {{16, 6}, {4, 32}, {20, 32}, {40, 0}, {0, 32}};
    for (const auto &c : params) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " max cost " << c.maxCost);
        // The second list has room for five more entries than it holds, so the reader must go by
        // the header's count and not by the buffer's size.
        auto first = ListOf(a, a.size()), second = ListOf(b, b.size() + 5);
        // Sized for one match for each point of the first list.
        DmaBuffer out(sizeof(VornListHeader) + a.size() * sizeof(VornMatch));
        VornAlgoParams p = DefaultParams(64, 64);
        p.matchRadius = c.radius;
        p.matchMaxCost = c.maxCost;
        Run(VORN_MODULE_FM, ConfigFor(VORN_MODULE_FM, 64, 64, 64, p), {first.get(), second.get()}, {&out});
        const std::vector<VornMatch> want = RefMatches(a, b, int(c.radius), int(c.maxCost));
        // With a zero limit an empty result is acceptable, so only the other pairs must give
        // matches.
        if (c.maxCost > 0 && c.radius > 0) {
            EXPECT_FALSE(want.empty());
        }
        ExpectMatches(ReadMatches(out), want);
    }
}

TEST_F(OperationsTest, CornersOfTwoFramesMatchThroughTheDeviceAlone)
{
    // The fet lists go to fm without the CPU reading them: the device's
    // memory holds them, and a flush of lines the CPU never wrote keeps them.
    const Geometry g = {97, 61, 112};
    DmaBuffer frame0(PlaneBytes(g.height, g.stride)), frame1(PlaneBytes(g.height, g.stride));
    FillSquares(frame0.Data(), g.width, g.height, g.stride, 0, 0);
    // The same pattern with other offsets, standing for a second frame that has moved a little.
    FillSquares(frame1.Data(), g.width, g.height, g.stride, 2, 1);
    DmaBuffer list0(4096), list1(4096), matches(4096);
    Run(VORN_MODULE_FET, ConfigFor(VORN_MODULE_FET, g.width, g.height, g.stride), {&frame0}, {&list0});
    Run(VORN_MODULE_FET, ConfigFor(VORN_MODULE_FET, g.width, g.height, g.stride), {&frame1}, {&list1});
    // Has to come after both corner runs, whose outputs are its inputs.
    Run(VORN_MODULE_FM, ConfigFor(VORN_MODULE_FM, g.width, g.height, g.stride), {&list0, &list1}, {&matches});

    const auto c0 = RefCorners(RefOf(frame0, g), VORN_DEFAULT_CORNER_THRESHOLD);
    const auto c1 = RefCorners(RefOf(frame1, g), VORN_DEFAULT_CORNER_THRESHOLD);
    // Built from the references alone, so an error in either corner run or in the matching shows.
    // The default limits apply because the configurations above carry no parameters.
    const auto want = RefMatches(c0, c1, VORN_DEFAULT_MATCH_RADIUS, VORN_DEFAULT_MATCH_MAX_COST);
    EXPECT_GT(want.size(), c0.size() / 2) << "most corners of a shifted frame match";
    ExpectMatches(ReadMatches(matches), want);
}

TEST_F(OperationsTest, AMalformedInputListFailsTheRequest)
{
    DmaBuffer bad(4096), good(4096), out(4096);
    const VornListHeader lying = {VORN_KEYPOINTS_MAGIC, 1000, 1000, 0}; // more entries than 4096 bytes hold
    memcpy(bad.Data(), &lying, sizeof lying);
    bad.EndWrite();
    // An empty list with a proper header is valid input.
    auto valid = ListOf({}, 4);
    const FyroAppCfg cfg = ConfigFor(VORN_MODULE_FM, 64, 64, 64);
    DirectClient client(VORN_MODULE_FM, cfg);
    ASSERT_TRUE(client.Ready());
    // The bad list gets past pre-processing and the send; the failure is reported when the result
    // is checked.
    EXPECT_EQ(client.Process(cfg, {&bad, valid.get()}, {&out}), DirectClient::kPostProcess);
    // Reuses the client to show that the refused request did not spoil it. The same list may serve
    // as both inputs.
    EXPECT_EQ(client.Process(cfg, {valid.get(), valid.get()}, {&out}), DirectClient::kOk);
}

} // namespace
} // namespace uvo_host
