// Instance ids, the power reference count and the instance checks of
// FyroProcess and FyroStop.
#include "fyro_host_env.h"
#include "kind_requests.h"

namespace {

using InstanceTableTest = FyroTest;

// Drives start, process and stop calls against the emulated device and judges them by returned id,
// driver call counts and exact log text. The tests expect the first start to return 1, so each
// relies on beginning with an empty instance table. A call passes the device check, then the id
// range check, then the lookup of a processor, and the wording of the log record shows which of
// these refused it.
TEST_F(InstanceTableTest, AFourthStartIsRefusedAndIdsAreReusedLowestFirst)
{
    EXPECT_EQ(Start(MakeAppCfg(4, 1)), 1);
    EXPECT_EQ(Start(MakeAppCfg(2, 8)), 2);
    EXPECT_EQ(Start(MakeAppCfg(4, 0)), 3);
    // The same configuration is accepted further down once a slot is free, so this refusal comes
    // from the full table and not from the types.
    EXPECT_EQ(Start(MakeAppCfg(0, 5)), -1);
    EXPECT_EQ(Logged("GetInstanceId", "fyro failed to get instanceId, exceed max user", FrameworkLog::ERROR),
              1u);
    EXPECT_EQ(Stop(2), 0);
    EXPECT_EQ(Start(MakeAppCfg(0, 5)), 2);
    EXPECT_EQ(Stop(1), 0);
    EXPECT_EQ(Stop(3), 0);
    // Ids 1 and 3 are both free here while 2 is held, so the result shows that the lowest free id
    // is chosen, not the one released last.
    EXPECT_EQ(Start(MakeAppCfg(0, 4)), 1);
}

TEST_F(InstanceTableTest, PowerUpOnceAndPowerDownWithTheLastStop)
{
    ASSERT_EQ(Start(MakeAppCfg(4, 1)), 1);
    ASSERT_EQ(Start(MakeAppCfg(2, 8)), 2);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_OPEN_CORE), 1u);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_UP), 1u);
    EXPECT_EQ(Stop(1), 0);
    // Two starts took the count to 2 and this stop lowers it to 1, so the device has to stay
    // powered for instance 2.
    EXPECT_EQ(uvo_emu_powered(), 1);
    EXPECT_EQ(Logged("FyroStop", "fyro stop success. instanceId[1], fyroPowerRef[1]", FrameworkLog::INFO),
              1u);
    EXPECT_EQ(Stop(2), 0);
    EXPECT_EQ(uvo_emu_powered(), 0);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_DOWN), 1u);
    EXPECT_EQ(Logged("FyroStop", "fyro stop success. instanceId[2], fyroPowerRef[0]", FrameworkLog::INFO),
              1u);
    // The next start opens and powers the device again.
    ASSERT_EQ(Start(MakeAppCfg(4, 1)), 1);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_OPEN_CORE), 2u);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_UP), 2u);
}

TEST_F(InstanceTableTest, TheDeviceCheckComesBeforeTheIdCheck)
{
    KindRequest kind(fyro_client::FyroKinds()[0], 64, 48, 1);
    FyroRequest req = kind.Request();
    // With nothing started even id 1, which is in range, fails at the device check. Three ids with
    // two calls each give the 6 records expected below.
    for (int id : {0, 4, 1}) {
        EXPECT_EQ(FyroProcess(id, &req), -1);
        EXPECT_EQ(FyroStop(id), -1);
    }
    EXPECT_EQ(Logged("CheckInstanceId", "fyro device not open", FrameworkLog::ERROR), 6u);
    EXPECT_EQ(Logged("CheckInstanceId", "fyro invalid instanceId"), 0u);

    Log().Clear();
    ASSERT_EQ(Start(kind.Cfg()), 1);
    for (int id : {0, 4, -7}) {
        EXPECT_EQ(FyroProcess(id, &req), -1);
        EXPECT_EQ(FyroStop(id), -1);
        // The id is part of the searched text, so each round counts its own records: one from
        // FyroProcess and one from FyroStop.
        EXPECT_EQ(Logged("CheckInstanceId", "fyro invalid instanceId[" + std::to_string(id) + "]"), 2u);
    }
    // Ids 2 and 3 are in range but have no instance, so they get past the range check and fail at
    // the processor lookup, each with one record.
    EXPECT_EQ(FyroProcess(2, &req), -1);
    EXPECT_EQ(FyroStop(3), -1);
    EXPECT_EQ(Logged("CheckInstanceId", "fyro instanceId[2] processor is null"), 1u);
    EXPECT_EQ(Logged("CheckInstanceId", "fyro instanceId[3] processor is null"), 1u);
    // The request refused above succeeds with a started id, which shows that the id alone caused
    // the refusals.
    EXPECT_EQ(FyroProcess(1, &req), 0);
}

TEST_F(InstanceTableTest, NullRequestIsRefused)
{
    ASSERT_EQ(Start(MakeAppCfg(4, 1)), 1);
    EXPECT_EQ(FyroProcess(1, nullptr), -1);
    EXPECT_EQ(Logged("FyroProcess", "fyro invalid request.", FrameworkLog::ERROR), 1u);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_SEND_REQ), 0u);
}

TEST_F(InstanceTableTest, EveryRequestIsLoggedWithItsCountsAndConfiguration)
{
    KindRequest kind(fyro_client::FyroKinds()[4], 64, 48, 1);
    ASSERT_EQ(Start(kind.Cfg()), 1);
    FyroRequest req = kind.Request();
    ASSERT_EQ(FyroProcess(1, &req), 0);
    EXPECT_EQ(
        Logged("FyroProcess", "fyroReq instanceId[1], inputCnt[1], outputCnt[1] \n", FrameworkLog::INFO), 1u);
    EXPECT_EQ(Logged("FyroProcess", "fyroReq cfg: flowType[2], appType[8], width[64], height[48], stride[64]",
                     FrameworkLog::INFO),
              1u);
}

TEST_F(InstanceTableTest, AStopThatFailsToUnmapKeepsTheInstance)
{
    ASSERT_EQ(Start(MakeAppCfg(4, 1)), 1);
    // The fault has to be armed after the start and before the stop. It hits one unmap, so the
    // second stop below can succeed.
    uvo_emu_fail_call(UVO_EMU_UNMAP_BUF, 1, 1, 0);
    EXPECT_NE(FyroStop(1), 0);
    EXPECT_EQ(Logged("FyroStop", "fyro stop failed BufferDeinit.", FrameworkLog::ERROR), 1u);
    EXPECT_EQ(uvo_emu_powered(), 1);
    // Still registered: a second stop releases it and powers the device down.
    EXPECT_EQ(Stop(1), 0);
    EXPECT_EQ(uvo_emu_powered(), 0);
}

TEST_F(InstanceTableTest, RecordsReachTheLogDaemonWithTheFrameworksLabel)
{
    ASSERT_EQ(Start(MakeAppCfg(4, 1)), 1);
    // The first record of the start, sent while the socket's queue is empty.
    std::vector<CapturedLog> records = Logs().Matching("uvo_fyro:FyroStart:");
    // Must stay an assertion that ends the test, because the lines below index records[0].
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].type, 3u);
    // The mask keeps the low 24 bits, so 0xD002BA1 is expected as 0x002BA1 in the record.
    EXPECT_EQ(records[0].domain, 0xD002BA1u & 0xFFFFFFu);
    EXPECT_EQ(records[0].tag, "UVO_FYRO");
    EXPECT_EQ(records[0].level, FrameworkLog::INFO);
}

} // namespace
