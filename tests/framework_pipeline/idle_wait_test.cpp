// Processors of one kind never have two requests in the driver at once: the
// second waits for the first, at most 3000 ms. Other kinds run alongside.
#include "processor_test.h"
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr uint32_t PLANE = 64 * 64;

// Requests are made before the threads start: the threads only run them.
std::vector<std::unique_ptr<TestRequest>> MakeRequests(const FyroAppCfg &cfg, uint32_t inputs, int count)
{
    std::vector<std::unique_ptr<TestRequest>> requests;
    for (int i = 0; i < count; ++i) {
        requests.push_back(std::make_unique<TestRequest>(cfg));
        for (uint32_t j = 0; j < inputs; ++j) {
            requests.back()->AddInput(PLANE, static_cast<uint8_t>(i + j));
        }
        requests.back()->AddOutput(PLANE);
    }
    return requests;
}

// Runs the requests on p; returns the failures.
int RunRequests(FyroProcessor &p, const std::vector<std::unique_ptr<TestRequest>> &requests)
{
    int failures = 0;
    for (const auto &req : requests) {
        failures += p.ProcessRequest(req->Get()) == 0 ? 0 : 1;
    }
    return failures;
}

class IdleWaitTest : public ProcessorTest {};

TEST_F(IdleWaitTest, OneKindsRequestsNeverOverlapInTheDriver)
{
    auto first = Start<FeProcessor>(MakeAppCfg(4, 0), 1, false);
    auto second = Start<FeProcessor>(MakeAppCfg(3, 9), 2, false);
    auto other = Start<MtProcessor>(MakeAppCfg(4, 1), 3, false);
    const auto firstRequests = MakeRequests(MakeAppCfg(4, 0), 1, 6);
    const auto secondRequests = MakeRequests(MakeAppCfg(3, 9), 1, 6);
    const auto otherRequests = MakeRequests(MakeAppCfg(4, 1), 2, 6);
    uvo_emu_set_send_delay_us(-1, 20000);
    std::atomic<int> failures{0};
    std::thread a([&] { failures += RunRequests(*first, firstRequests); });
    std::thread b([&] { failures += RunRequests(*second, secondRequests); });
    std::thread c([&] { failures += RunRequests(*other, otherRequests); });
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

// A request waiting for its kind is woken when the request in the driver
// returns: it goes through soon after, not at the end of its 3000 ms wait.
TEST_F(IdleWaitTest, AWaitingRequestGoesSoonAfterTheOneInTheDriver)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto SEND = std::chrono::milliseconds(300);
    constexpr auto GENEROUS = std::chrono::milliseconds(1500); // half the wait's limit
    auto first = Start<FeProcessor>(MakeAppCfg(4, 0), 1, false);
    auto second = Start<FeProcessor>(MakeAppCfg(3, 9), 2, false);
    const auto firstRequests = MakeRequests(MakeAppCfg(4, 0), 1, 1);
    const auto secondRequests = MakeRequests(MakeAppCfg(3, 9), 1, 1);
    uvo_emu_set_send_delay_us(1, static_cast<unsigned>(std::chrono::microseconds(SEND).count()));
    Clock::time_point firstReturned;
    int firstFailures = -1;
    std::thread inDriver([&] {
        firstFailures = RunRequests(*first, firstRequests);
        firstReturned = Clock::now();
    });
    ASSERT_TRUE(WaitUntilInDriver(1));
    EXPECT_EQ(RunRequests(*second, secondRequests), 0);
    const Clock::time_point secondReturned = Clock::now();
    inDriver.join();
    EXPECT_EQ(firstFailures, 0);
    EXPECT_LT(secondReturned - firstReturned, SEND + GENEROUS)
        << "the waiting request slept past its wake-up";
    EXPECT_EQ(uvo_emu_max_overlap(1), 1u);
    EXPECT_EQ(first->BufferDeinit(), 0);
    EXPECT_EQ(second->BufferDeinit(), 0);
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
    TestRequest slowReq(MakeAppCfg(2, 8));
    slowReq.AddInput(PLANE, 1);
    slowReq.AddOutput(32 * 32);
    std::thread slow([&] {
        firstResult = first->ProcessRequest(slowReq.Get());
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
