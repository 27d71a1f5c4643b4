// Each kind's module number and its own message texts, exactly.
#include "kind_cases.h"

namespace {

// One processor per kind goes through a failure at each stage of a request, from missing mapping
// to post-processing, and then a success. The steps build on each other: the unmapped checks must
// precede BufferInit, and the driver-call counts add up until the end.
class KindMessagesTest : public ProcessorTest {};

TEST_F(KindMessagesTest, EveryKindsModuleAndMessages)
{
    int id = 0;
    for (const KindCase &kind : KindCases()) {
        SCOPED_TRACE(kind.word);
        // Cycles the instance ids: the five kinds get 1, 2, 3, 1, 2.
        id = id % 3 + 1;
        const FyroAppCfg cfg = MakeAppCfg(kind.flowType, kind.appType);
        auto p = kind.make(CoreFd(), id, cfg);
        // Builds a fresh request per call, so what one step arranges, such as a wrong count,
        // doesn't reach the next.
        auto request = [&](void (*arrange)(TestRequest &)) {
            TestRequest req(cfg);
            AddKindBuffers(kind, req);
            if (arrange != nullptr) {
                arrange(req);
            }
            return p->ProcessRequest(req.Get());
        };
        auto logged = [&](const char *op, const char *text) {
            return CountFyroLogs(Logs(), op, text, LogCapture::ERROR);
        };
        Logs().Clear();

        EXPECT_EQ(request(nullptr), -1);
        EXPECT_EQ(logged("ProcessRequest", kind.texts.notMapped), 1u);
        EXPECT_EQ(p->BufferDeinit(), -1) << "nothing was mapped";
        EXPECT_EQ(logged("UnmapBuffer", kind.texts.noMapBuffer), 1u);

        ASSERT_EQ(p->BufferInit(), 0);
        p->SetAlgoFuncs(ObservedPreProcess, ObservedPostProcess);
        EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_GET_MEM_SIZE, kind.module), 1u);
        EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_MAP_BUF, kind.module), 1u);
        EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_MAP_ALGO_BUF, kind.module), 1u);

        EXPECT_EQ(request([](TestRequest &req) { req.Get()->inputCnt = 17; }), -1);
        EXPECT_EQ(logged("ProcessRequest", kind.texts.checkFailed), 1u);

        Observer().preResult = 1;
        EXPECT_EQ(request(nullptr), -1);
        EXPECT_EQ(logged("ProcessRequest", kind.texts.preProcessFailed), 1u);
        // Without this reset the next request would fail in pre-processing again and never reach
        // the driver.
        Observer() = AlgoObserver{};

        // Only one send fails; the following request has to pass the driver to reach
        // post-processing.
        uvo_emu_fail_call(UVO_EMU_SEND_REQ, 1, 1, 0);
        EXPECT_EQ(request(nullptr), -1);
        EXPECT_EQ(logged("ProcessRequest", kind.texts.drvRequestFailed), 1u);

        Observer().postResult = 1;
        EXPECT_EQ(request(nullptr), -1);
        EXPECT_EQ(logged("ProcessRequest", kind.texts.postProcessFailed), 1u);
        Observer() = AlgoObserver{};

        // Drops what the failed requests logged, so the count below covers the successful one
        // alone.
        Logs().Clear();
        EXPECT_EQ(request(nullptr), 0);
        // Only mt logs its buffer counts; AddKindBuffers gives it two inputs and one output.
        const bool countsLogged = kind.module == VORN_MODULE_MT;
        EXPECT_EQ(CountFyroLogs(Logs(), "ProcessRequest", "fyroReq inputCnt:[2], outputCnt:[1] \n",
                                LogCapture::INFO),
                  countsLogged ? 1u : 0u);
        // Three sends: the refused one, the one that failed in post-processing and the success.
        // The unmapped, check and pre-process failures stopped before the driver.
        EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_SEND_REQ, kind.module), 3u);
        EXPECT_EQ(p->BufferDeinit(), 0);
        EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_BUF, kind.module), 1u);
    }
}

} // namespace
