// The depth-map entry points: their own load of the vendor library, calls
// passed through unchanged, and clear refusals while nothing is loaded.
#include "fyro_host_env.h"
#include <dlfcn.h>
#include <uvo_host/vorn_depth.h>
#include <uvofyrofw/fyro_depth.h>

namespace {

using DepthEntry = int (*)(int, void *, int, void *, int);

class DepthTest : public FyroTest {
protected:
    void TearDown() override
    {
        FyroDepthDeinit();
        FyroTest::TearDown();
    }

    // The vendor library's own entry, reached without the framework.
    static DepthEntry Direct(const char *name)
    {
        void *lib = dlopen(UVO_TEST_VENDOR_LIBRARY, RTLD_NOW);
        EXPECT_NE(lib, nullptr) << dlerror();
        auto entry = lib ? reinterpret_cast<DepthEntry>(dlsym(lib, name)) : nullptr;
        EXPECT_NE(entry, nullptr) << name;
        return entry; // the library stays loaded: the framework's load holds it too
    }
};

TEST_F(DepthTest, NothingLoaded)
{
    EXPECT_EQ(FyroDepthDeinit(), 0);
    int value = 0;
    EXPECT_EQ(FyroDepthPreprocess(1, &value, 2, nullptr, 3), -1);
    EXPECT_EQ(FyroDepthPostprocess(1, &value, 2, nullptr, 3), -1);
    EXPECT_EQ(Logged("FyroDepthPreprocess", "fyro dmap load algo lib failed", FrameworkLog::ERROR), 1u);
    EXPECT_EQ(Logged("FyroDepthPostprocess", "fyro dmap load algo lib failed", FrameworkLog::ERROR), 1u);
}

// A rectified pair whose right plane is the left one moved by SHIFT pixels.
struct StereoPair {
    static constexpr uint32_t W = 48, H = 40, SHIFT = 3;
    VornDepthConfig config{W, H, W, 8, 2, 0};
    std::vector<uint8_t> left = std::vector<uint8_t>(W * H), right = std::vector<uint8_t>(W * H);

    StereoPair()
    {
        for (uint32_t i = 0; i < W * H; ++i) {
            uint32_t x = i % W, y = i / W;
            left[i] = static_cast<uint8_t>((x * 37 + y * 11 + (x * y) % 7 * 29) & 0xFF);
        }
        for (uint32_t i = 0; i < W * H; ++i) {
            right[i] = left[i - i % W + std::min(W - 1, i % W + SHIFT)];
        }
    }
};

// Runs init, pre- and post-processing through three entries; the first nonzero result, or 0.
int RunDepth(DepthEntry init, DepthEntry pre, DepthEntry post, StereoPair &pair, std::vector<uint8_t> &map,
             VornDepthStats &stats)
{
    int r = init(FYRO_VERSION, &pair.config, sizeof pair.config, nullptr, 0);
    if (r == 0) {
        r = pre(FYRO_VERSION, pair.left.data(), static_cast<int>(pair.left.size()), pair.right.data(),
                static_cast<int>(pair.right.size()));
    }
    if (r == 0) {
        r = post(FYRO_VERSION, map.data(), static_cast<int>(map.size()), &stats, sizeof stats);
    }
    return r;
}

TEST_F(DepthTest, CallsArePassedThroughUnchanged)
{
    StereoPair pair;
    std::vector<uint8_t> viaFramework(pair.left.size()), direct(pair.left.size());
    VornDepthStats frameworkStats{}, directStats{};
    ASSERT_EQ(RunDepth(FyroDepthInit, FyroDepthPreprocess, FyroDepthPostprocess, pair, viaFramework,
                       frameworkStats),
              0);
    ASSERT_EQ(RunDepth(Direct("DepthInit"), Direct("DepthAlgoCorePreprocessCall"),
                       Direct("DepthAlgoCorePostprocessCall"), pair, direct, directStats),
              0);
    EXPECT_EQ(viaFramework, direct);
    EXPECT_EQ(frameworkStats.disparitySum, directStats.disparitySum);
    EXPECT_EQ(frameworkStats.largest, StereoPair::SHIFT) << "the algorithm saw the planes unchanged";
    // The library's own refusals come back unchanged too.
    EXPECT_EQ(FyroDepthInit(349, &pair.config, sizeof pair.config, nullptr, 0), VORN_DEPTH_E_VERSION);
    EXPECT_EQ(FyroDepthPreprocess(FYRO_VERSION, nullptr, 0, nullptr, 0), VORN_DEPTH_E_ARGUMENT);
    EXPECT_EQ(FyroDepthDeinit(), 0);
    EXPECT_EQ(FyroDepthPreprocess(FYRO_VERSION, pair.left.data(), 1, pair.right.data(), 1), -1);
    EXPECT_EQ(FyroDepthDeinit(), 0);
}

TEST_F(DepthTest, IndependentOfTheAcceleratorsLoad)
{
    ASSERT_EQ(Start(MakeAppCfg(4, 1)), 1);
    StereoPair pair;
    ASSERT_EQ(FyroDepthInit(FYRO_VERSION, &pair.config, sizeof pair.config, nullptr, 0), 0);
    ASSERT_EQ(Stop(1), 0);
    // The accelerator's unload leaves the depth entries loaded...
    EXPECT_EQ(FyroDepthPreprocess(FYRO_VERSION, pair.left.data(), static_cast<int>(pair.left.size()),
                                  pair.right.data(), static_cast<int>(pair.right.size())),
              0);
    // ...and the depth unload leaves a started accelerator working.
    ASSERT_EQ(Start(MakeAppCfg(4, 1)), 1);
    EXPECT_EQ(FyroDepthDeinit(), 0);
    EXPECT_EQ(Stop(1), 0);
}

} // namespace
