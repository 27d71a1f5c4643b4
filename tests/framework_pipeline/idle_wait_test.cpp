// Processors of one kind never have two requests in the driver at once: the
// second waits for the first, at most 3000 ms. Other kinds run alongside.
#include "processor_test.h"
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr uint32_t PLANE = 64 * 64;

class IdleWaitTest : public ProcessorTest {
protected:
    // Runs count requests of (flowType, appType) on p; returns the failures.
    static int RunRequests(FyroProcessor &p, int32_t flowType, int32_t appType, int count)
    {
        int failures = 0;
        for (int i = 0; i < count; ++i) {
            TestRequest req(MakeAppCfg(flowType, appType));
            req.AddInput(PLANE, static_cast<uint8_t>(i));
            req.AddOutput(PLANE);
            failures += p.ProcessRequest(req.Get()) == 0 ? 0 : 1;
        }
        return failures;
    }
};

TEST_F(IdleWaitTest, OneKindsRequestsNeverOverlapInTheDriver)
{
    auto first = Start<FeProcessor>(MakeAppCfg(4, 0), 1, false);
    auto second = Start<FeProcessor>(MakeAppCfg(3, 9), 2, false);
    auto other = Start<MtProcessor>(MakeAppCfg(4, 1), 3, false);
    uvo_emu_set_send_delay_us(-1, 20000);
    std::atomic<int> failures{0};
    std::thread a([&] { failures += RunRequests(*first, 4, 0, 6); });
    std::thread b([&] { failures += RunRequests(*second, 3, 9, 6); });
    std::thread c([&] {
        for (int i = 0; i < 6; ++i) {
            TestRequest req(MakeAppCfg(4, 1));
            req.AddInput(PLANE, 1);
            req.AddInput(PLANE, 2);
            req.AddOutput(PLANE);
            failures += other->ProcessRequest(req.Get()) == 0 ? 0 : 1;
        }
    });
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_SEND_REQ, 1), 12u);
    EXPECT_EQ(uvo_emu_max_overlap(1), 1u);
    EXPECT_EQ(uvo_emu_overlaps(), 0u);
    for (auto *p : {static_cast<FyroProcessor *>(first.get()), static_cast<FyroProcessor *>(second.get()),
                    static_cast<FyroProcessor *>(other.get())}) {
        EXPECT_EQ(p->BufferDeinit(), 0);
    }
}

// While one request of the kind stays in the driver longer than 3000 ms, the
// other's wait ends in the timeout; the kind is usable again afterwards.
TEST_F(IdleWaitTest, WaitGivesUpAfterTheLimit)
{
    auto first = Start<GrProcessor>(MakeAppCfg(2, 8), 1, false);
    auto second = Start<GrProcessor>(MakeAppCfg(3, 6), 2, false);
    uvo_emu_set_send_delay_us(4, 4500 * 1000);
    std::atomic<bool> firstDone{false};
    int firstResult = -1;
    std::thread slow([&] {
        TestRequest req(MakeAppCfg(2, 8));
        req.AddInput(PLANE, 1);
        req.AddOutput(32 * 32);
        firstResult = first->ProcessRequest(req.Get());
        firstDone.store(true);
    });
    EXPECT_TRUE(WaitUntilInDriver(4));
    TestRequest req(MakeAppCfg(3, 6));
    req.AddInput(PLANE, 2);
    req.AddOutput(32 * 32);
    EXPECT_EQ(second->ProcessRequest(req.Get()), -1);
    EXPECT_FALSE(firstDone.load()) << "the wait outlasted the request it waited for";
    EXPECT_EQ(Logs().Count("uvo_fyro:ProcessRequest:", LogCapture::ERROR), 1u);
    EXPECT_EQ(Logs().Count("Wait for gr processor idle timeout.", LogCapture::ERROR), 1u);
    slow.join();
    EXPECT_EQ(firstResult, 0);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_SEND_REQ, 4), 1u) << "the timed-out request reached the driver";

    uvo_emu_set_send_delay_us(4, 0);
    EXPECT_EQ(second->ProcessRequest(req.Get()), 0);
    EXPECT_EQ(first->BufferDeinit(), 0);
    EXPECT_EQ(second->BufferDeinit(), 0);
}

} // namespace
