// The request pipeline of one processor on the emulated device: each step's
// failure, the counts, the cache maintenance and the read-back of a real
// operation's output.
#include "processor_test.h"
#include <cstring>

namespace {

constexpr uint32_t PLANE = 64 * 64;

// Sizes a case gives its request's first input or output (0: as allocated).
struct SizeOverride {
    uint32_t input;
    uint32_t output;
} g_sizeOverride;

// fe (4, 0): one 64x64 plane in, its gradient plane out.
class RequestPipelineTest : public ProcessorTest {
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        fe_ = Start<FeProcessor>(MakeAppCfg(4, 0));
    }
    void TearDown() override
    {
        if (fe_) {
            EXPECT_EQ(fe_->BufferDeinit(), 0);
            fe_.reset();
        }
        ProcessorTest::TearDown();
    }

    std::shared_ptr<FeProcessor> fe_;
};

// Each refused step ends the request with -1, its own message and the kind's,
// and no mapping of the request's buffers left behind.
TEST_F(RequestPipelineTest, EachFailingStepReleasesTheRequestsBuffers)
{
    struct Case {
        const char *name;
        void (*arrange)();
        std::vector<const char *> messages;
    } cases[] = {
        {"input import",
         [] {
             g_sizeOverride = {0x20000001, 0};
         },
         {"fyro failed to convert input algo memory.", "fyro fe failed check fyroRequestPara"}},
        {"output import",
         [] {
             g_sizeOverride = {0, 0x20000001};
         },
         {"fyro failed to convert output algo memory.", "fyro fe failed check fyroRequestPara"}},
        {"pre-processing",
         [] { Observer().preResult = 5; },
         {"uvo_fyro:PreProcessAlgoCore:", "fyro algo prePrecessFunc failed.",
          "fyro fe failed algo preProcess"}},
        {"driver",
         [] { uvo_emu_fail_call(UVO_EMU_SEND_REQ, 1, 1, 0); },
         {"uvo_fyro:SendRequest:", "fyro failed to send drv request", "fyro fe failed drv request"}},
        {"post-processing",
         [] { Observer().postResult = 2; },
         {"uvo_fyro:PostProcessAlgoCore:", "fyro algo postPrecessFunc failed.",
          "fyro fe failed algo postProcess"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestRequest req(MakeAppCfg(4, 0));
        auto &in = req.AddInput(PLANE, 7);
        auto &out = req.AddOutput(PLANE);
        Observer() = AlgoObserver{};
        Logs().Clear();
        g_sizeOverride = {0, 0};
        c.arrange();
        if (g_sizeOverride.input != 0) {
            req.Get()->inputs[0].size = g_sizeOverride.input;
        }
        if (g_sizeOverride.output != 0) {
            req.Get()->outputs[0].size = g_sizeOverride.output;
        }
        EXPECT_EQ(fe_->ProcessRequest(req.Get()), -1);
        for (const char *text : c.messages) {
            EXPECT_EQ(Logs().Count(text, LogCapture::ERROR), 1u) << text;
        }
        EXPECT_EQ(CpuMappings(in.Fd()), 1u) << "only the test's own mapping may remain";
        EXPECT_EQ(CpuMappings(out.Fd()), 1u);
        uvo_emu_fail_call(UVO_EMU_SEND_REQ, 0, 0, 0);
    }
    // None of the failures left the kind busy or the processor unusable.
    Observer() = AlgoObserver{};
    TestRequest req(MakeAppCfg(4, 0));
    req.AddInput(PLANE, 7);
    req.AddOutput(PLANE);
    EXPECT_EQ(fe_->ProcessRequest(req.Get()), 0);
}

// The dumps after a failure: pre-processing shows the start configuration
// (not the request's), the driver and post-processing the request record.
TEST_F(RequestPipelineTest, FailureDumps)
{
    TestRequest req(MakeAppCfg(4, 0, 48, 40, 48));
    req.AddInput(PLANE);
    req.AddOutput(PLANE);
    Observer().preResult = 1;
    EXPECT_EQ(fe_->ProcessRequest(req.Get()), -1);
    EXPECT_EQ(Logs().Count("uvo_fyro:DumpAppCfg:", LogCapture::INFO), 1u);
    EXPECT_EQ(
        Logs().Count("AppCfg: flowType(4), appType(0), width(64), height(64), stride(64)", LogCapture::INFO),
        1u);

    Observer() = AlgoObserver{};
    Logs().Clear();
    TestRequest good(MakeAppCfg(4, 0));
    good.AddInput(PLANE);
    good.AddOutput(PLANE);
    uvo_emu_fail_call(UVO_EMU_SEND_REQ, 1, 1, 0);
    EXPECT_EQ(fe_->ProcessRequest(good.Get()), -1);
    const auto dumps = Logs().Matching("uvo_fyro:DumpRequest:", LogCapture::INFO);
    ASSERT_EQ(dumps.size(), 1u);
    // The library numbers this instance's requests from 1; the refused
    // pre-processing never reached it.
    EXPECT_NE(dumps[0].message.find(
                  "m_req:frame_num(1), instance_id(0), frame_num(1), rate_value(0), work_module(1)"),
              std::string::npos)
        << dumps[0].message;
}

TEST_F(RequestPipelineTest, CountsUpToSixteenPass)
{
    struct Case {
        uint32_t inputs;
        uint32_t outputs;
        bool accepted;
    } cases[] = {{0, 0, true}, {16, 16, true}, {17, 1, false}, {1, 17, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs << " in, " << c.outputs << " out");
        TestRequest req(MakeAppCfg(4, 0));
        for (uint32_t i = 0; i < c.inputs; ++i) {
            req.AddInput(4096, static_cast<uint8_t>(i + 1));
        }
        for (uint32_t i = 0; i < c.outputs; ++i) {
            req.AddOutput(4096);
        }
        Observer() = AlgoObserver{};
        Observer().preResult = 9; // stop after pre-processing: the library takes one plane only
        Logs().Clear();
        const unsigned long mmaps = uvo_emu_calls(UVO_EMU_BUF_MMAP);
        EXPECT_EQ(fe_->ProcessRequest(req.Get()), -1);
        const std::string refused = "fyro invalid req inputCnt:[" + std::to_string(c.inputs) +
                                    "], outputCnt:[" + std::to_string(c.outputs) + "].";
        EXPECT_EQ(Logs().Count(refused, LogCapture::ERROR), c.accepted ? 0u : 1u);
        EXPECT_EQ(Observer().preCalled, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(uvo_emu_calls(UVO_EMU_BUF_MMAP), mmaps) << "a refused request imported buffers";
            continue;
        }
        const FyroAlgoParam &seen = Observer().seen;
        EXPECT_EQ(seen.inputCnt, c.inputs);
        EXPECT_EQ(seen.outputCnt, c.outputs);
        for (uint32_t i = 0; i < c.inputs; ++i) {
            ASSERT_NE(seen.inputs[i].addr, nullptr);
            EXPECT_EQ(Observer().inputFirstBytes[i], i + 1) << "input " << i;
            EXPECT_EQ(seen.inputs[i].fd, req.Get()->inputs[i].fd);
            EXPECT_EQ(seen.inputs[i].type, FYRO_ALGO_MEM_TYPE_REQUEST);
        }
        for (uint32_t i = 0; i < c.outputs; ++i) {
            EXPECT_NE(seen.outputs[i].addr, nullptr);
        }
        EXPECT_EQ(seen.appCfg, &req.Get()->cfg);
    }
}

// A negative descriptor at input 3 stops the import there; the three inputs
// already imported are released, and the next request sees only its own.
TEST_F(RequestPipelineTest, NegativeDescriptorAtInputThree)
{
    TestRequest req(MakeAppCfg(4, 0));
    std::vector<int> fds;
    for (int i = 0; i < 5; ++i) {
        fds.push_back(req.AddInput(4096).Fd());
    }
    req.Get()->inputs[3] = FyroBufInfo{-1, 4096};
    req.AddOutput(PLANE);
    EXPECT_EQ(fe_->ProcessRequest(req.Get()), -1);
    EXPECT_EQ(Logs().Count("uvo_fyro:CheckRequest:", LogCapture::ERROR), 1u);
    EXPECT_EQ(Logs().Count("fyro invalid req input[3]: fd[-1], size[4096]", LogCapture::ERROR), 1u);
    EXPECT_EQ(Logs().Count("fyro fe failed check fyroRequestPara", LogCapture::ERROR), 1u);
    for (int fd : {fds[0], fds[1], fds[2], fds[4]}) {
        EXPECT_EQ(CpuMappings(fd), 1u);
    }

    TestRequest next(MakeAppCfg(4, 0));
    next.AddInput(PLANE, 0x42);
    next.AddOutput(PLANE);
    EXPECT_EQ(fe_->ProcessRequest(next.Get()), 0);
    EXPECT_EQ(Observer().seen.inputCnt, 1u);
    EXPECT_EQ(Observer().inputFirstBytes[0], 0x42);
}

// An imported buffer that could not be mapped has no address for the
// library: the conversion fails instead of handing it a null one.
TEST_F(RequestPipelineTest, UnmappableRequestBufferIsRefused)
{
    for (unsigned nth : {1u, 2u}) {
        SCOPED_TRACE(nth == 1 ? "input" : "output");
        TestRequest req(MakeAppCfg(4, 0));
        req.AddInput(PLANE);
        req.AddOutput(PLANE);
        Logs().Clear();
        uvo_emu_fail_call(UVO_EMU_BUF_MMAP, nth, 1, 0);
        EXPECT_EQ(fe_->ProcessRequest(req.Get()), -1);
        EXPECT_EQ(Logs().Count(nth == 1 ? "fyro failed to convert input algo memory."
                                        : "fyro failed to convert output algo memory.",
                               LogCapture::ERROR),
                  1u);
        EXPECT_FALSE(Observer().preCalled);
    }
}

TEST_F(RequestPipelineTest, InstanceIdIsTheFrameworksToWrite)
{
    auto third = Start<FeProcessor>(MakeAppCfg(3, 9), 3);
    TestRequest req(MakeAppCfg(3, 9));
    req.AddInput(PLANE);
    req.AddOutput(PLANE);
    Observer().scribbledInstanceId = 77;
    EXPECT_EQ(third->ProcessRequest(req.Get()), 0);
    const auto sends = Commands(UVO_EMU_SEND_REQ);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].instance_id, 2u);
    EXPECT_EQ(third->BufferDeinit(), 0);
}

// gr (2, 8) halves a 64x64 plane. The device writes the output behind the
// CPU's cache; the test reads it back through its own invalidate, as a
// client must.
TEST_F(RequestPipelineTest, OutputOfARealOperationIsReadBack)
{
    auto gr = Start<GrProcessor>(MakeAppCfg(2, 8));
    TestRequest req(MakeAppCfg(2, 8));
    auto &in = req.AddInput(PLANE);
    memset(in.Data(), 10, PLANE / 2);
    memset(in.Data() + PLANE / 2, 250, PLANE / 2);
    auto &out = req.AddOutput(32 * 32, 0xEE);
    ASSERT_EQ(gr->ProcessRequest(req.Get()), 0);
    EXPECT_EQ(out.Data()[0], 0xEE) << "the cache model is off: the test proves nothing";
    ASSERT_TRUE(out.BeginRead());
    for (uint32_t y = 0; y < 32; ++y) {
        if (y == 15 || y == 16) {
            continue; // rows that straddle the edge blend both halves
        }
        for (uint32_t x = 0; x < 32; ++x) {
            ASSERT_EQ(out.Data()[y * 32 + x], y < 16 ? 10 : 250) << "x " << x << ", y " << y;
        }
    }
    EXPECT_EQ(gr->BufferDeinit(), 0);
}

// Every flow flushes its inputs and the shared memory before the send and
// invalidates the shared memory after it, except fet's flow 1, which sends
// without any flush. Outputs are never touched.
TEST_F(RequestPipelineTest, CacheMaintenanceAroundTheSend)
{
    struct Case {
        int32_t flowType;
        unsigned flushes;
    } cases[] = {{0, 1}, {1, 0}, {3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flowType);
        const int32_t appType = c.flowType == 3 ? 10 : 5;
        auto fet = Start<FetProcessor>(MakeAppCfg(c.flowType, appType), 2);
        const auto maps = Commands(UVO_EMU_MAP_ALGO_BUF);
        ASSERT_FALSE(maps.empty());
        const int sharedFd = maps.back().fd;
        TestRequest req(MakeAppCfg(c.flowType, appType));
        auto &in = req.AddInput(PLANE, 3);
        auto &out = req.AddOutput(4096);
        uvo_emu_buffer_stats inBefore{}, sharedBefore{};
        uvo_emu_get_buffer_stats(in.Fd(), &inBefore);
        uvo_emu_get_buffer_stats(sharedFd, &sharedBefore);
        EXPECT_EQ(fet->ProcessRequest(req.Get()), 0);
        uvo_emu_buffer_stats inAfter{}, sharedAfter{}, outAfter{};
        uvo_emu_get_buffer_stats(in.Fd(), &inAfter);
        uvo_emu_get_buffer_stats(sharedFd, &sharedAfter);
        uvo_emu_get_buffer_stats(out.Fd(), &outAfter);
        EXPECT_EQ(inAfter.flushes - inBefore.flushes, c.flushes);
        EXPECT_EQ(sharedAfter.flushes - sharedBefore.flushes, c.flushes);
        EXPECT_EQ(sharedAfter.invalidates - sharedBefore.invalidates, 1u);
        EXPECT_EQ(outAfter.flushes + outAfter.invalidates, 0u);
        EXPECT_EQ(fet->BufferDeinit(), 0);
    }
}

} // namespace
