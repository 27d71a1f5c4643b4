// FyroStart's checks of the start configuration and the factory table.
#include "fyro_host_env.h"
#include "kind_requests.h"

namespace {

// Feeds configurations to FyroStart and tells two stages of refusal apart by the driver calls they
// leave behind. The range check refuses before the device is opened, so no open call is counted.
// The factory refuses only after power-up, so a failed start must give its power reference back.
// Accepted configurations go on to map the memory of the module their kind belongs to.
struct GeometryCase {
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    bool accepted;
};

class StartConfigTest : public FyroTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(StartConfigTest, GeometryBounds)
{
    const GeometryCase &c = GetParam();
    // Types 4 and 1 form a pair the factory accepts, so the geometry alone decides the outcome.
    FyroAppCfg cfg = MakeAppCfg(4, 1, c.width, c.height, c.stride);
    int id = Start(cfg);
    if (c.accepted) {
        EXPECT_EQ(id, 1);
        EXPECT_EQ(Logged("CheckStartCfg", "fyro invalid startCfg"), 0u);
    } else {
        EXPECT_EQ(id, -1);
        EXPECT_EQ(Logged("CheckStartCfg",
                         "fyro invalid startCfg: flowType[4], appType[1], width[" + std::to_string(c.width) +
                             "], height[" + std::to_string(c.height) + "], stride[" +
                             std::to_string(c.stride) + "]",
                         FrameworkLog::ERROR),
                  1u);
        EXPECT_EQ(uvo_emu_calls(UVO_EMU_OPEN_CORE), 0u) << "a refused configuration opens nothing";
    }
}

// Width and height are accepted from 40 to 1024 inclusive. The stride must be a multiple of 16 and
// not below the width: 1000 is 62 * 16 + 8 and is refused, 1008 is 63 * 16 and passes, but not for
// a width of 1010. The case of width 1025 has a valid stride of 1040, so only the width is at
// fault. A stride of 4096 shows that the 1024 bound does not apply to strides.
INSTANTIATE_TEST_SUITE_P(
    Bounds, StartConfigTest,
    ::testing::Values(GeometryCase{40, 40, 48, true}, GeometryCase{1024, 1024, 1024, true},
                      GeometryCase{39, 48, 48, false}, GeometryCase{1025, 48, 1040, false},
                      GeometryCase{64, 39, 64, false}, GeometryCase{64, 1025, 64, false},
                      GeometryCase{1000, 48, 1000, false}, GeometryCase{1010, 48, 1008, false},
                      GeometryCase{1008, 48, 1008, true}, GeometryCase{64, 48, 4096, true}));

using StartTest = FyroTest;

TEST_F(StartTest, NullConfigurationIsRefused)
{
    EXPECT_EQ(FyroStart(nullptr), -1);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_OPEN_CORE), 0u);
}

TEST_F(StartTest, TypesOutsideTheCheckAreRefusedBeforeTheDevice)
{
    // Each pair breaks one limit: flow type 5 with a valid app type, then app type 17 with a valid
    // flow type. The flow types differ, so the shortened text below matches one record per round.
    for (auto [flowType, appType] : {std::pair{5, 1}, std::pair{4, 17}}) {
        EXPECT_EQ(Start(MakeAppCfg(flowType, appType)), -1);
        EXPECT_EQ(
            Logged("CheckStartCfg", "fyro invalid startCfg: flowType[" + std::to_string(flowType) + "]"), 1u);
    }
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_OPEN_CORE), 0u);
}

TEST_F(StartTest, PairsWithoutAKindAreRefusedByTheFactoryAndPowerDown)
{
    // Negative types pass the range check (a signed comparison) and reach the factory.
    for (auto [flowType, appType] : {std::pair{4, 2}, std::pair{-1, 4}, std::pair{0, -5}}) {
        EXPECT_EQ(Start(MakeAppCfg(flowType, appType)), -1);
        EXPECT_EQ(Logged("GetFyroProcessor",
                         "fyro failed to get processor flowType(" + std::to_string(flowType) + "), appType(" +
                             std::to_string(appType) + ")",
                         FrameworkLog::ERROR),
                  1u);
        // No other instance holds the device, so the failed start brings the power count back to 0
        // each time. That gives the three power-ups and three power-downs checked after the loop.
        EXPECT_EQ(uvo_emu_powered(), 0);
    }
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_UP), 3u);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_DOWN), 3u);
}

TEST_F(StartTest, FactoryRefusalKeepsTheDeviceOfRunningInstances)
{
    ASSERT_EQ(Start(MakeAppCfg(4, 1)), 1);
    EXPECT_EQ(Start(MakeAppCfg(4, 2)), -1);
    // The running instance still holds its own power reference, so undoing the failed start does
    // not reach 0.
    EXPECT_EQ(uvo_emu_powered(), 1);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_DOWN), 0u);
}

TEST_F(StartTest, EveryFactoryRowMapsItsKindsModule)
{
    for (const fyro_client::FyroKind &row : fyro_client::FyroKindFlows()) {
        SCOPED_TRACE(std::string(row.word) + " " + std::to_string(row.flowType) + "," +
                     std::to_string(row.appType));
        // Clears the call counts of the previous row so that the exact counts below hold for this
        // row alone. It runs while no instance is open, since each round ends with a stop.
        uvo_emu_reset();
        int id = Start(MakeAppCfg(row.flowType, row.appType));
        ASSERT_EQ(id, 1);
        EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_MAP_BUF, row.module), 1u);
        // The total over all modules is also 1, which rules out that a second module was mapped
        // along with the expected one.
        EXPECT_EQ(uvo_emu_calls(UVO_EMU_MAP_BUF), 1u);
        EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_MAP_ALGO_BUF, row.module), 1u);
        EXPECT_EQ(Stop(id), 0);
        EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_BUF, row.module), 1u);
    }
}

TEST_F(StartTest, VersionNeedsNothingOpen)
{
    // No start comes before this call, so the version has to be answered without an instance or an
    // open device.
    EXPECT_EQ(FyroGetVersion(), 350);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_OPEN_CORE), 0u);
}

TEST_F(StartTest, StartIsLoggedWithItsConfiguration)
{
    ASSERT_EQ(Start(MakeAppCfg(2, 8, 640, 480, 640)), 1);
    EXPECT_EQ(Logged("FyroStart",
                     "fyro startCfg: flowType[2], appType[8], width[640], height[480], stride[640]",
                     FrameworkLog::INFO),
              1u);
}

} // namespace
