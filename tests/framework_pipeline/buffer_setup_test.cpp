// Buffer setup and release of processors: the algorithm memories, their
// mapping into the device, and each kind's device memory mapped once for all
// its processors.
#include "processor_test.h"
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <thread>

namespace {

// The size query answers what the test sets; with override off, the host
// library answers.
struct SizeQuery {
    std::atomic<bool> override{false};
    std::atomic<uint32_t> workSize{0};
    std::atomic<uint32_t> sharedSize{0};
    std::atomic<int> result{0};
} g_query;

} // namespace

// Takes the place of the vendor library's size query, which the framework
// reaches through the link.
extern "C" int KovanGetMemorySize(uint32_t version, FyroAlgoParam *param)
{
    if (!g_query.override.load()) {
        static auto real = reinterpret_cast<KovanGetMemorySizeFunc>(dlsym(RTLD_NEXT, "KovanGetMemorySize"));
        return real(version, param);
    }
    param->workEnvSize = g_query.workSize.load();
    param->sharedEnv.size = g_query.sharedSize.load();
    return g_query.result.load();
}

namespace {

constexpr uint32_t FM_MODULE = 3;
constexpr uint32_t FE_MODULE = 1;
constexpr uint32_t PLANE = 64 * 64;

class BufferSetupTest : public ProcessorTest {
protected:
    void TearDown() override
    {
        g_query.override.store(false);
        g_query.result.store(0);
        ProcessorTest::TearDown();
    }
    static void Answer(uint32_t work, uint32_t shared, int result = 0)
    {
        g_query.workSize.store(work);
        g_query.sharedSize.store(shared);
        g_query.result.store(result);
        g_query.override.store(true);
    }
    static bool ModuleMapped(uint32_t module)
    {
        uvo_emu_mapping m{};
        return uvo_emu_module_mapping(module, &m) == 1;
    }
    static bool AlgoMapped(uint32_t module, uint32_t index)
    {
        uvo_emu_mapping m{};
        return uvo_emu_algo_mapping(module, index, &m) == 1;
    }
    static FyroRequest *FeRequest(TestRequest &req)
    {
        req.AddInput(PLANE, 1);
        req.AddOutput(PLANE);
        return req.Get();
    }
};

TEST_F(BufferSetupTest, AlgorithmMemorySizeLimits)
{
    struct Case {
        uint32_t work;
        uint32_t shared;
        int queryResult;
        const char *refusal; // null: accepted
    } cases[] = {
        {0x110000, 0x1000, 0, nullptr},
        {0x110001, 0x1000, 0, "get size failed. workEnv.size = 1114113"},
        {0x1000, 0x1E40000, 0, nullptr},
        {0x1000, 0x1E40001, 0, "get size failed. sharedEnv.size = 31719425"},
        {0, 0x1000, 0, "fyro failed to get workEnv.size:0x0, sharedEnv.size:0x1000"},
        {0x1000, 0, 0, "fyro failed to get workEnv.size:0x1000, sharedEnv.size:0x0"},
        {0x1000, 0x1000, 1, "fyro failed to get workEnv.size:0x1000, sharedEnv.size:0x1000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.work << ", " << c.shared);
        ResetDevice();
        Answer(c.work, c.shared, c.queryResult);
        {
            FmProcessor fm(CoreFd(), 2, MakeAppCfg(0, 4));
            const int r = fm.BufferInit();
            char reported[96];
            snprintf(reported, sizeof(reported), "get algo workEnv.size[0x%x], sharedEnv.size[0x%x]", c.work,
                     c.shared);
            EXPECT_EQ(Logs().Count(reported, LogCapture::INFO), 1u);
            if (c.refusal != nullptr) {
                EXPECT_EQ(r, -1);
                EXPECT_EQ(Logs().Count(c.refusal, LogCapture::ERROR), 1u);
                EXPECT_EQ(uvo_emu_calls(UVO_EMU_MAP_ALGO_BUF), 0u);
                continue;
            }
            ASSERT_EQ(r, 0);
            char allocated[64];
            snprintf(allocated, sizeof(allocated), "alloc m_param.algoParam.sharedEnv.size:0x%x", c.shared);
            EXPECT_EQ(Logs().Count(allocated, LogCapture::INFO), 1u);
            const auto maps = Commands(UVO_EMU_MAP_ALGO_BUF);
            ASSERT_EQ(maps.size(), 1u);
            EXPECT_EQ(maps[0].module, FM_MODULE);
            EXPECT_EQ(maps[0].index, 1u);
            EXPECT_EQ(maps[0].size, c.shared);
            EXPECT_EQ(maps[0].attribute, 3u);
            uvo_emu_buffer_stats shared{};
            ASSERT_EQ(uvo_emu_get_buffer_stats(maps[0].fd, &shared), 0)
                << "the mapped descriptor is not the heap's";
            EXPECT_GE(shared.size, c.shared);
            EXPECT_EQ(fm.BufferDeinit(), 0);
        }
        EXPECT_EQ(uvo_emu_live_buffers(), 0u);
    }
}

// A BufferInit that fails after mapping the shared memory into the device
// takes that mapping back: the memory is freed with the processor.
TEST_F(BufferSetupTest, FailedInitLeavesNothingMapped)
{
    struct Case {
        const char *message;
        void (*arrange)();
    } cases[] = {
        {"fyro failed to map algo buffer.", [] { uvo_emu_fail_call(UVO_EMU_MAP_ALGO_BUF, 1, 1, 0); }},
        {"fyro failed to get drv mem_size[0x0]", [] { uvo_emu_set_mem_size(FM_MODULE, 0); }},
        {"fyro failed to get drv mem_size[", [] { uvo_emu_fail_call(UVO_EMU_GET_MEM_SIZE, 1, 1, 0); }},
        {"fyro failed to alloc drv mem_size[0x", [] { uvo_emu_fail_call(UVO_EMU_HEAP_ALLOC, 2, 1, 0); }},
        {"fyro failed to map buffer.", [] { uvo_emu_fail_call(UVO_EMU_MAP_BUF, 1, 1, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        ResetDevice();
        c.arrange();
        {
            FmProcessor fm(CoreFd(), 1, MakeAppCfg(1, 4));
            EXPECT_EQ(fm.BufferInit(), -1);
            EXPECT_EQ(Logs().Count(c.message, LogCapture::ERROR), 1u);
            EXPECT_FALSE(AlgoMapped(FM_MODULE, 0));
            EXPECT_FALSE(ModuleMapped(FM_MODULE));
        }
        EXPECT_EQ(uvo_emu_live_buffers(), 0u);
        EXPECT_EQ(uvo_emu_released_on_close(), 0u) << "the driver still mapped memory that was freed";
    }
    // The kind is not counted as mapped: a later processor maps it afresh.
    ResetDevice();
    FmProcessor fm(CoreFd(), 1, MakeAppCfg(1, 4));
    EXPECT_EQ(fm.BufferInit(), 0);
    EXPECT_TRUE(ModuleMapped(FM_MODULE));
    EXPECT_EQ(fm.BufferDeinit(), 0);
}

// Two processors of a kind starting at once map the kind's memory once; it
// is withdrawn with the last of them and mapped again for the next.
TEST_F(BufferSetupTest, KindMemoryMappedOnceForAllItsProcessors)
{
    auto first = std::make_shared<FeProcessor>(CoreFd(), 1, MakeAppCfg(4, 0));
    auto second = std::make_shared<FeProcessor>(CoreFd(), 2, MakeAppCfg(4, 5));
    int r1 = -1;
    int r2 = -1;
    std::thread a([&] { r1 = first->BufferInit(); });
    std::thread b([&] { r2 = second->BufferInit(); });
    a.join();
    b.join();
    ASSERT_EQ(r1, 0);
    ASSERT_EQ(r2, 0);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_GET_MEM_SIZE, FE_MODULE), 1u);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_MAP_BUF, FE_MODULE), 1u);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_MAP_ALGO_BUF, FE_MODULE), 2u);
    EXPECT_TRUE(AlgoMapped(FE_MODULE, 0));
    EXPECT_TRUE(AlgoMapped(FE_MODULE, 1));

    EXPECT_EQ(first->BufferDeinit(), 0);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_ALGO_BUF, FE_MODULE), 1u);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_BUF, FE_MODULE), 0u);
    EXPECT_FALSE(AlgoMapped(FE_MODULE, 0));
    EXPECT_TRUE(ModuleMapped(FE_MODULE));
    EXPECT_EQ(second->BufferDeinit(), 0);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_ALGO_BUF, FE_MODULE), 2u);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_BUF, FE_MODULE), 1u);
    EXPECT_FALSE(ModuleMapped(FE_MODULE));
    first.reset();
    second.reset();

    auto again = Start<FeProcessor>(MakeAppCfg(3, 9), 3);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_GET_MEM_SIZE, FE_MODULE), 2u);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_MAP_BUF, FE_MODULE), 2u);
    TestRequest req(MakeAppCfg(3, 9));
    EXPECT_EQ(again->ProcessRequest(FeRequest(req)), 0);
    EXPECT_EQ(again->BufferDeinit(), 0);
    EXPECT_FALSE(ModuleMapped(FE_MODULE));
}

// A refused unmap is reported and keeps the memory; winding down again
// retries it instead of counting the kind below zero.
TEST_F(BufferSetupTest, RefusedUnmapIsRetriedByTheNextWindDown)
{
    auto fe = Start<FeProcessor>(MakeAppCfg(4, 0));
    uvo_emu_fail_call(UVO_EMU_UNMAP_BUF, 1, 1, 0);
    EXPECT_NE(fe->BufferDeinit(), 0);
    EXPECT_EQ(Logs().Count("uvo_fyro:UnmapBuffer:", LogCapture::ERROR), 1u);
    EXPECT_EQ(Logs().Count("fyro failed to unmap buffer.", LogCapture::ERROR), 1u);
    EXPECT_TRUE(ModuleMapped(FE_MODULE));
    EXPECT_EQ(fe->BufferDeinit(), 0);
    EXPECT_FALSE(ModuleMapped(FE_MODULE));
    fe.reset();

    auto next = Start<FeProcessor>(MakeAppCfg(4, 0));
    EXPECT_TRUE(ModuleMapped(FE_MODULE));
    TestRequest req(MakeAppCfg(4, 0));
    EXPECT_EQ(next->ProcessRequest(FeRequest(req)), 0);
    EXPECT_EQ(next->BufferDeinit(), 0);
}

TEST_F(BufferSetupTest, RefusedAlgoUnmapIsLoggedOnly)
{
    auto fe = Start<FeProcessor>(MakeAppCfg(4, 0));
    uvo_emu_fail_call(UVO_EMU_UNMAP_ALGO_BUF, 1, 1, 0);
    EXPECT_EQ(fe->BufferDeinit(), 0);
    EXPECT_EQ(Logs().Count("uvo_fyro:UnmapAlgoBuffer:", LogCapture::ERROR), 1u);
    EXPECT_EQ(Logs().Count("fyro failed to unmap algo buffer.", LogCapture::ERROR), 1u);
    EXPECT_FALSE(ModuleMapped(FE_MODULE));
    // A repeated wind-down sends the refused unmap again, and only that.
    EXPECT_EQ(fe->BufferDeinit(), 0);
    EXPECT_EQ(uvo_emu_algo_mapping(FE_MODULE, 0, nullptr), 0);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_ALGO_BUF, FE_MODULE), 2u);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_BUF, FE_MODULE), 1u);
}

// The kind's last processor winds down while its request is in the driver:
// the memory stays mapped until the request leaves the driver, and a
// processor of the kind started meanwhile keeps using that mapping.
TEST_F(BufferSetupTest, WindDownDuringARequestDefersTheUnmap)
{
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restarted meanwhile" : "left stopped");
        ResetDevice();
        auto fe = Start<FeProcessor>(MakeAppCfg(4, 0), 1);
        uvo_emu_set_send_delay_us(FE_MODULE, 300 * 1000);
        int result = -1;
        TestRequest req(MakeAppCfg(4, 0));
        FyroRequest *inFlight = FeRequest(req);
        std::thread request([&] { result = fe->ProcessRequest(inFlight); });
        EXPECT_TRUE(WaitUntilInDriver(FE_MODULE));
        EXPECT_EQ(fe->BufferDeinit(), 0);
        EXPECT_TRUE(ModuleMapped(FE_MODULE)) << "unmapped under a request in the driver";
        std::shared_ptr<FeProcessor> next;
        if (restart) {
            next = Start<FeProcessor>(MakeAppCfg(4, 5), 2);
        }
        request.join();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_MAP_BUF, FE_MODULE), 1u);
        EXPECT_EQ(ModuleMapped(FE_MODULE), restart);
        // The driver refused the algorithm buffer's unmap during the request;
        // the wind-down repeated now releases it and nothing else.
        EXPECT_EQ(uvo_emu_algo_mapping(FE_MODULE, 0, nullptr), 1);
        EXPECT_EQ(fe->BufferDeinit(), 0);
        EXPECT_EQ(uvo_emu_algo_mapping(FE_MODULE, 0, nullptr), 0);
        EXPECT_EQ(ModuleMapped(FE_MODULE), restart);
        if (restart) {
            uvo_emu_set_send_delay_us(FE_MODULE, 0);
            TestRequest later(MakeAppCfg(4, 5));
            EXPECT_EQ(next->ProcessRequest(FeRequest(later)), 0);
            EXPECT_EQ(next->BufferDeinit(), 0);
            EXPECT_FALSE(ModuleMapped(FE_MODULE));
        }
        EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_BUF, FE_MODULE), 1u);
    }
}

} // namespace
