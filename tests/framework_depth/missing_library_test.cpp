// Entry points with the vendor library missing. A process of its own: once
// the dynamic loader has loaded the library under its platform path, it
// finds it by that name again even after the file is gone.
#include "fyro_host_env.h"
#include <uvofyrofw/fyro_depth.h>

namespace {

class MissingLibraryTest : public FyroTest {
protected:
    void WarmUp() override
    {
        FyroTest::WarmUp();
        FyroHostEnv::Get().HideVendorLibrary();
    }
};

TEST_F(MissingLibraryTest, EveryDepthInitTriesAgainAndFails)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(FyroDepthInit(FYRO_VERSION, nullptr, 0, nullptr, 0), -1);
    }
    EXPECT_EQ(Logged("DepthAlgoLibLoad", "fyro dmap dlopen failed.", FrameworkLog::ERROR), 2u);
    EXPECT_EQ(Logged("FyroDepthInit", "fyro dmap load algo lib failed", FrameworkLog::ERROR), 2u);
    EXPECT_EQ(FyroDepthPreprocess(FYRO_VERSION, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(FyroDepthPostprocess(FYRO_VERSION, nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(FyroDepthDeinit(), 0);
}

TEST_F(MissingLibraryTest, AcceleratorStartPowersDownAgain)
{
    EXPECT_EQ(Start(MakeAppCfg(4, 1)), -1);
    EXPECT_EQ(Logged("AlgoLibLoad", "fyro dlopen failed.", FrameworkLog::ERROR), 1u);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_UP), 1u);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_DOWN), 1u);
    EXPECT_EQ(uvo_emu_powered(), 0);
    // A request finds the device closed again.
    FyroRequest req{};
    EXPECT_EQ(FyroProcess(1, &req), -1);
    EXPECT_EQ(Logged("CheckInstanceId", "fyro device not open"), 1u);
}

} // namespace
