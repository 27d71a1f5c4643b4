// The library's depth-map entry points: block-matching disparity of a
// rectified pair of 8-bit planes (see uvo_host/vorn_depth.h for the
// arguments). The state is process-wide, as the entry points carry no handle.
#include <uvo_contracts/vornfyro_entries.h>
#include <uvofyrofw/fyro_interface.h>

#include <uvo_host/vorn_depth.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#define VORN_API __attribute__((visibility("default")))

namespace vorn {
namespace {

// The flags record the order of calls: DepthInit sets configured, pre-processing then sets loaded,
// and post-processing requires loaded. The mutex guards all the other fields.
struct DepthState {
    std::mutex mutex;
    bool configured = false;
    bool loaded = false;
    VornDepthConfig config = {};
    std::vector<uint8_t> left, right; // packed, width bytes per line
};

DepthState &State()
{
    static DepthState state;
    return state;
}

// The lower bound on height also keeps height - 1 in PlaneSizeFits from wrapping, and a stride of
// at least width keeps lines from overlapping.
bool ConfigValid(const VornDepthConfig &c)
{
    return c.width >= 1 && c.height >= 1 && c.width <= VORN_DEPTH_MAX_SIDE &&
           c.height <= VORN_DEPTH_MAX_SIDE && c.stride >= c.width &&
           c.maxDisparity <= VORN_DEPTH_MAX_DISPARITY && c.blockRadius <= VORN_DEPTH_MAX_RADIUS;
}

// The last line needs no padding after it: width 60, height 10 and stride 64 take 9 * 64 + 60 =
// 636 bytes, not 640. Testing bytes > 0 first keeps a negative size from turning into a huge
// unsigned one.
bool PlaneSizeFits(const VornDepthConfig &c, int bytes)
{
    return bytes > 0 && uint64_t(c.height - 1) * c.stride + c.width <= static_cast<uint64_t>(bytes);
}

// Drops the stride padding. The copy also means that the caller's planes are not needed after
// pre-processing.
void Pack(const VornDepthConfig &c, const uint8_t *plane, std::vector<uint8_t> *out)
{
    out->resize(size_t(c.width) * c.height);
    for (uint32_t y = 0; y < c.height; ++y)
        memcpy(out->data() + size_t(y) * c.width, plane + size_t(y) * c.stride, c.width);
}

// Sum of absolute differences of the window around (x, y) in the left plane
// and around (x - d, y) in the right one, coordinates clamped to the plane.
uint32_t WindowCost(const DepthState &s, int x, int y, int d)
{
    const int w = static_cast<int>(s.config.width), h = static_cast<int>(s.config.height);
    const int r = static_cast<int>(s.config.blockRadius);
    uint32_t cost = 0;
    for (int j = -r; j <= r; ++j) {
        const int yy = std::clamp(y + j, 0, h - 1);
        for (int i = -r; i <= r; ++i) {
            // Clamping repeats the border pixels, so a window has (2r + 1) squared samples
            // wherever it lies, 25 for radius 2, and costs can be compared without scaling.
            const int xl = std::clamp(x + i, 0, w - 1), xr = std::clamp(x + i - d, 0, w - 1);
            cost +=
                static_cast<uint32_t>(std::abs(s.left[size_t(yy) * w + xl] - s.right[size_t(yy) * w + xr]));
        }
    }
    return cost;
}

} // namespace
} // namespace vorn

using namespace vorn;

// Takes the configuration from b, whose size c must match exactly. It is checked in a local copy
// first, so a rejected call leaves the earlier configuration and planes in use.
extern "C" VORN_API int DepthInit(int a, void *b, int c, void *d, int e)
{
    (void)d;
    (void)e;
    if (a != FYRO_VERSION)
        return VORN_DEPTH_E_VERSION;
    if (b == nullptr || c != static_cast<int>(sizeof(VornDepthConfig)))
        return VORN_DEPTH_E_ARGUMENT;
    VornDepthConfig config;
    memcpy(&config, b, sizeof config);
    if (!ConfigValid(config))
        return VORN_DEPTH_E_ARGUMENT;
    DepthState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.config = config;
    s.configured = true;
    // Planes packed for the old dimensions must not be read with the new ones, so pre-processing
    // has to run again.
    s.loaded = false;
    return 0;
}

// b and c are the left plane and its size in bytes, d and e the right one.
extern "C" VORN_API int DepthAlgoCorePreprocessCall(int a, void *b, int c, void *d, int e)
{
    if (a != FYRO_VERSION)
        return VORN_DEPTH_E_VERSION;
    DepthState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Comes before the size checks, which depend on the configuration.
    if (!s.configured)
        return VORN_DEPTH_E_STATE;
    if (b == nullptr || d == nullptr || !PlaneSizeFits(s.config, c) || !PlaneSizeFits(s.config, e))
        return VORN_DEPTH_E_ARGUMENT;
    Pack(s.config, static_cast<const uint8_t *>(b), &s.left);
    Pack(s.config, static_cast<const uint8_t *>(d), &s.right);
    s.loaded = true;
    return 0;
}

// Searches every allowed disparity for each pixel and writes the cheapest to b, with optional
// statistics to d. loaded stays set, so the same pair can be processed again. The lock is held
// throughout, so other depth calls wait.
extern "C" VORN_API int DepthAlgoCorePostprocessCall(int a, void *b, int c, void *d, int e)
{
    if (a != FYRO_VERSION)
        return VORN_DEPTH_E_VERSION;
    DepthState &s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.loaded)
        return VORN_DEPTH_E_STATE;
    // The output is packed without stride: 60 by 10 pixels need at least 600 bytes.
    const uint64_t pixels = uint64_t(s.config.width) * s.config.height;
    if (b == nullptr || c < 0 || static_cast<uint64_t>(c) < pixels ||
        (d != nullptr && e != static_cast<int>(sizeof(VornDepthStats))))
        return VORN_DEPTH_E_ARGUMENT;
    auto *out = static_cast<uint8_t *>(b);
    VornDepthStats stats = {};
    for (int y = 0; y < static_cast<int>(s.config.height); ++y) {
        for (int x = 0; x < static_cast<int>(s.config.width); ++x) {
            // Keeps the centre of the right window inside the plane: at x = 3 only disparities 0
            // to 3 are tried, whatever the configured maximum.
            const int maxD = std::min(static_cast<int>(s.config.maxDisparity), x);
            int best = 0;
            uint32_t bestCost = WindowCost(s, x, y, 0);
            for (int disp = 1; disp <= maxD; ++disp) {
                const uint32_t cost = WindowCost(s, x, y, disp);
                // The strict comparison keeps the smallest disparity on a tie, so an area of
                // uniform brightness in both planes yields 0.
                if (cost < bestCost) {
                    best = disp;
                    bestCost = cost;
                }
            }
            out[size_t(y) * s.config.width + x] = static_cast<uint8_t>(best);
            stats.disparitySum += static_cast<uint64_t>(best);
            stats.nonzero += best > 0;
            stats.largest = std::max(stats.largest, static_cast<uint32_t>(best));
        }
    }
    if (d != nullptr)
        memcpy(d, &stats, sizeof stats);
    return 0;
}
