// Requests with buffers the framework cannot use end with -1 and a message,
// never with a crash, and leave the instance usable.
#include "fyro_host_env.h"
#include "kind_requests.h"
#include <fcntl.h>
#include <unistd.h>

namespace {

class BadRequestTest : public FyroTest {
protected:
    // The request's buffers exist before the test's descriptor snapshot and
    // after its check.
    void WarmUp() override
    {
        FyroTest::WarmUp();
        m_kind = std::make_unique<KindRequest>(fyro_client::FyroKinds()[4], 64, 48,
                                               1); // gr: one plane in, one out
    }

    void SetUp() override
    {
        FyroTest::SetUp();
        ASSERT_EQ(Start(m_kind->Cfg()), 1);
    }

    // The request fails, and the same instance then serves a good one.
    void ExpectRefusedThenRecovered(FyroRequest &bad)
    {
        EXPECT_EQ(FyroProcess(1, &bad), -1);
        FyroRequest good = m_kind->Request();
        EXPECT_EQ(FyroProcess(1, &good), 0);
    }

    std::unique_ptr<KindRequest> m_kind;
};

TEST_F(BadRequestTest, CountsAboveSixteen)
{
    for (auto [in, out] : {std::pair{17u, 1u}, std::pair{1u, 17u}, std::pair{0xFFFFFFFFu, 0u}}) {
        FyroRequest req = m_kind->Request();
        req.inputCnt = in;
        req.outputCnt = out;
        ExpectRefusedThenRecovered(req);
    }
    EXPECT_EQ(Logged("CheckRequest", "fyro invalid req inputCnt:[17], outputCnt:[1]."), 1u);
    EXPECT_EQ(Logged("CheckRequest", "fyro invalid req inputCnt:[1], outputCnt:[17]."), 1u);
    EXPECT_EQ(Logged("ProcessRequest", "fyro gr failed check fyroRequestPara."), 3u);
}

TEST_F(BadRequestTest, NegativeDescriptors)
{
    FyroRequest req = m_kind->Request();
    req.inputs[0].fd = -1;
    ExpectRefusedThenRecovered(req);
    EXPECT_EQ(Logged("CheckRequest", "fyro invalid req input[0]: fd[-1]"), 1u);
    req = m_kind->Request();
    req.outputs[0].fd = -5;
    ExpectRefusedThenRecovered(req);
    EXPECT_EQ(Logged("CheckRequest", "fyro invalid req output[0]: fd[-5]"), 1u);
}

TEST_F(BadRequestTest, DescriptorsThatAreNotDmaBufs)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    int devNull = open("/dev/null", O_RDWR);
    ASSERT_GE(devNull, 0);
    for (int fd : {pipeFds[0], devNull}) {
        FyroRequest req = m_kind->Request();
        req.inputs[0].fd = fd;
        ExpectRefusedThenRecovered(req);
    }
    close(pipeFds[0]);
    close(pipeFds[1]);
    // A descriptor number that is closed by the time of the request.
    FyroRequest req = m_kind->Request();
    req.outputs[0].fd = devNull;
    close(devNull);
    ExpectRefusedThenRecovered(req);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_SEND_REQ), 3u) << "only the good requests reach the driver";
}

TEST_F(BadRequestTest, SizesLargerThanTheBuffer)
{
    FyroRequest req = m_kind->Request();
    req.inputs[0].size = 1u << 20;
    ExpectRefusedThenRecovered(req);
    req = m_kind->Request();
    req.outputs[0].size = 0x20000001u; // above the buffer layer's limit
    ExpectRefusedThenRecovered(req);
    EXPECT_EQ(Logged("CheckRequest", "fyro failed to convert output algo memory."), 1u);
}

} // namespace
