// Instances of one kind share the kind's device memory and never overlap in
// the driver; instances of different kinds run side by side.
#include "fyro_host_env.h"
#include "kind_requests.h"
#include <thread>

namespace {

// Starts two instances, slows the emulated driver down, sends requests from one thread per
// instance and then reads the emulator's overlap counters. Mapping calls are counted per module,
// which separates memory shared by a kind from memory owned by an instance. The delay is set only
// after both starts and before the threads run, because without it requests could finish too
// quickly to meet in the driver.
constexpr unsigned SEND_DELAY_US = 20000;
// Six sends of 20 ms keep a thread busy for about 120 ms, far longer than the gap between two
// thread starts.
constexpr int REQUESTS_PER_THREAD = 6;

using KindSharingTest = FyroTest;

// Runs REQUESTS_PER_THREAD requests on each instance, each instance on its own thread.
void ProcessInParallel(const std::vector<int> &ids, std::vector<KindRequest *> kinds)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes only its own element without a lock.
    // The values are read after the joins.
    std::vector<int> failures(ids.size(), 0);
    for (size_t i = 0; i < ids.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. The references stay
        // valid because every thread is joined before the function returns.
        threads.emplace_back([&, i] {
            FyroRequest req = kinds[i]->Request();
            for (int n = 0; n < REQUESTS_PER_THREAD; ++n) {
                failures[i] += FyroProcess(ids[i], &req) != 0;
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(failures[i], 0) << "instance " << ids[i];
    }
}

TEST_F(KindSharingTest, TwoFeInstancesShareOneMappingAndNeverOverlap)
{
    // The pairs 3,9 and 4,0 differ but belong to the same kind, so both instances use module 1.
    KindRequest first(*fyro_client::FindFyroKindFlow(3, 9), 64, 48, 1);
    KindRequest second(*fyro_client::FindFyroKindFlow(4, 0), 64, 48, 2);
    int a = Start(first.Cfg());
    int b = Start(second.Cfg());
    ASSERT_EQ(a, 1);
    ASSERT_EQ(b, 2);
    // Two starts cause one size query and one mapping of the kind's memory, but two algo buffer
    // mappings, one for each instance.
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_GET_MEM_SIZE, 1), 1u);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_MAP_BUF, 1), 1u);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_MAP_ALGO_BUF, 1), 2u);

    uvo_emu_set_send_delay_us(-1, SEND_DELAY_US);
    ProcessInParallel({a, b}, {&first, &second});
    EXPECT_EQ(uvo_emu_max_overlap(1), 1u);
    EXPECT_EQ(uvo_emu_overlaps(), 0u);

    EXPECT_EQ(Stop(a), 0);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_BUF, 1), 0u) << "the first stop keeps the kind's memory";
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_ALGO_BUF, 1), 1u);
    EXPECT_EQ(Stop(b), 0);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_BUF, 1), 1u);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_ALGO_BUF, 1), 2u);
}

TEST_F(KindSharingTest, MtAndGrRequestsOverlapInTheDriver)
{
    KindRequest mt(*fyro_client::FindFyroKind("mt"), 64, 48, 1);
    KindRequest gr(*fyro_client::FindFyroKind("gr"), 64, 48, 2);
    int a = Start(mt.Cfg());
    int b = Start(gr.Cfg());
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    uvo_emu_set_send_delay_us(-1, SEND_DELAY_US);
    ProcessInParallel({a, b}, {&mt, &gr});
    // Each thread has one request out at a time, so 2 is the highest value two threads can reach.
    EXPECT_EQ(uvo_emu_max_concurrent_requests(), 2u);
    EXPECT_EQ(uvo_emu_overlaps(), 0u);
}

TEST_F(KindSharingTest, AKindStartedAgainMapsItsMemoryAgain)
{
    ASSERT_EQ(Start(MakeAppCfg(4, 1)), 1);
    ASSERT_EQ(Stop(1), 0);
    ASSERT_EQ(Start(MakeAppCfg(4, 1)), 1);
    // The counters run across both starts. A value of 1 would mean that the second start relied on
    // memory released by the stop.
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_GET_MEM_SIZE, 0), 2u);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_MAP_BUF, 0), 2u);
}

} // namespace
