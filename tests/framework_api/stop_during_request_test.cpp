// Stops that meet a request of their own instance, and stops retried after a
// refused unmap: a stop never leaves the driver holding memory it freed,
// never lets a request of a stopped instance reach a later instance with the
// same id, and a stop that failed can be retried to success.
#include "bounded_wait.h"
#include "fyro_host_env.h"
#include "kind_requests.h"
#include <atomic>
#include <future>
#include <thread>
#include <uvo_host/vorn_faults.h>

namespace {

constexpr unsigned LONG_SEND_US = 300000;
constexpr int RESTART_ROUNDS = 100;

// Two fe instances are started with two different pairs of that kind.
const fyro_client::FyroKind MT = *fyro_client::FindFyroKind("mt");
const fyro_client::FyroKind FE_FIRST = *fyro_client::FindFyroKindFlow(4, 0);
const fyro_client::FyroKind FE_SECOND = *fyro_client::FindFyroKindFlow(3, 9);
const fyro_client::FyroKind GR = *fyro_client::FindFyroKind("gr");

class StopDuringRequestTest : public FyroTest {
protected:
    // A request of instance id on another thread.
    std::future<int> ProcessAsync(int id, KindRequest &kind)
    {
        return std::async(std::launch::async, [id, &kind] {
            FyroRequest req = kind.Request();
            return FyroProcess(id, &req);
        });
    }
    size_t StopRefusals()
    {
        return Logged("FyroStop", "fyro stop failed, stop when processing.", FrameworkLog::ERROR);
    }
};

// Instance 2 (not the last) is stopped while its request is in the driver.
TEST_F(StopDuringRequestTest, AStopDuringTheInstancesOwnRequestIsRefusedAndCanBeRetried)
{
    KindRequest mt(MT, 64, 48, 1);
    KindRequest gr(GR, 64, 48, 2);
    ASSERT_EQ(Start(mt.Cfg()), 1);
    ASSERT_EQ(Start(gr.Cfg()), 2);
    uvo_emu_set_send_delay_us(static_cast<int>(GR.module), LONG_SEND_US);
    std::future<int> request = ProcessAsync(2, gr);
    ASSERT_TRUE(Eventually([] { return uvo_emu_calls(UVO_EMU_SEND_REQ) == 1; }));

    EXPECT_EQ(FyroStop(2), -1);
    EXPECT_EQ(StopRefusals(), 1u);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_UNMAP_ALGO_BUF), 0u) << "the refused stop released nothing";
    EXPECT_EQ(request.get(), 0);

    EXPECT_EQ(Stop(2), 0);
    uvo_emu_mapping mapping;
    EXPECT_EQ(uvo_emu_algo_mapping(GR.module, 1, &mapping), 0)
        << "the driver still holds the algorithm buffer";
    EXPECT_EQ(Start(gr.Cfg()), 2) << "the id is usable again";
    EXPECT_EQ(Logged("MapAlgoBuffer", "fyro failed to map algo buffer."), 0u);
}

// One thread sends to instance 2 without pause while another stops and
// restarts it: every restart gets the id back and maps its buffer.
TEST_F(StopDuringRequestTest, RestartsWhileRequestsRunAllSucceed)
{
    KindRequest mt(MT, 64, 48, 3);
    KindRequest gr(GR, 64, 48, 4);
    ASSERT_EQ(Start(mt.Cfg()), 1);
    uvo_emu_set_send_delay_us(static_cast<int>(GR.module), 2000);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        FyroRequest req = gr.Request();
        while (!done) {
            FyroProcess(2, &req);
            std::this_thread::sleep_for(std::chrono::microseconds(100)); // a frame's own work
        }
    });
    int failedStarts = 0;
    int failedStops = 0;
    for (int round = 0; round < RESTART_ROUNDS && failedStops == 0; ++round) {
        if (FyroStart(&gr.Cfg()) != 2) {
            ++failedStarts;
            continue;
        }
        // Stop once the new instance's requests reach the driver.
        unsigned long sent = uvo_emu_calls(UVO_EMU_SEND_REQ);
        Eventually([sent] { return uvo_emu_calls(UVO_EMU_SEND_REQ) > sent; }, std::chrono::milliseconds(200));
        failedStops += !StopWithinBound(2);
    }
    done = true;
    sender.join();
    EXPECT_EQ(failedStarts, 0);
    EXPECT_EQ(failedStops, 0);
    EXPECT_EQ(Logged("MapAlgoBuffer", "fyro failed to map algo buffer."), 0u);
    EXPECT_EQ(Logged("UnmapAlgoBuffer", "fyro failed to unmap algo buffer."), 0u);
}

// A request of fe instance 2 waits for its kind while instance 1's request is
// in the driver. Stopping instance 2 then must not let the waiting request
// reach whatever instance gets id 2 next.
TEST_F(StopDuringRequestTest, AWaitingRequestKeepsItsInstance)
{
    KindRequest first(FE_FIRST, 64, 48, 5);
    KindRequest second(FE_SECOND, 64, 48, 6);
    ASSERT_EQ(Start(first.Cfg()), 1);
    ASSERT_EQ(Start(second.Cfg()), 2);
    uvo_emu_set_send_delay_us(static_cast<int>(FE_FIRST.module), LONG_SEND_US);
    vorn_reset_entries();
    std::future<int> inDriver = ProcessAsync(1, first);
    ASSERT_TRUE(Eventually([] { return uvo_emu_calls(UVO_EMU_SEND_REQ) == 1; }));
    std::future<int> waiting = ProcessAsync(2, second);
    // Pre-processed: the request is at its kind's idle wait.
    ASSERT_TRUE(Eventually([] { return vorn_entry_calls(VORN_ENTRY_PROCESS_CALL) == 2; }));

    EXPECT_EQ(FyroStop(2), -1);
    EXPECT_EQ(StopRefusals(), 1u);
    int next = FyroStart(&second.Cfg());
    EXPECT_EQ(next, 3) << "id 2 is still taken";
    EXPECT_EQ(inDriver.get(), 0);
    EXPECT_EQ(waiting.get(), 0) << "the waiting request ran on its own instance";
    EXPECT_EQ(Logged("ProcessRequest", "fyro fe failed algo postProcess"), 0u);
    if (next > 0) {
        EXPECT_EQ(FyroStop(next), 0);
    }
}

// The driver refuses FYRO_IOC_UNMAP_BUF once: the stop fails and keeps the
// instance, and a retry succeeds, also after another instance of the kind
// has come and gone in between.
TEST_F(StopDuringRequestTest, AStopThatFailedCanBeRetried)
{
    KindRequest first(FE_FIRST, 64, 48, 7);
    KindRequest second(FE_SECOND, 64, 48, 8);
    ASSERT_EQ(Start(first.Cfg()), 1);
    uvo_emu_fail_call(UVO_EMU_UNMAP_BUF, 1, 1, 0);
    EXPECT_NE(FyroStop(1), 0);
    EXPECT_EQ(Logged("FyroStop", "fyro stop failed BufferDeinit."), 1u);

    ASSERT_EQ(Start(second.Cfg()), 2);
    FyroRequest req = second.Request();
    EXPECT_EQ(FyroProcess(2, &req), 0);
    EXPECT_EQ(Stop(2), 0);

    EXPECT_EQ(Stop(1), 0);
    EXPECT_EQ(Logged("UnmapBuffer", "m_pFeMapBuf is null."), 0u);
    EXPECT_EQ(uvo_emu_powered(), 0);
    uvo_emu_mapping mapping;
    EXPECT_EQ(uvo_emu_module_mapping(FE_FIRST.module, &mapping), 0);
}

TEST_F(StopDuringRequestTest, ARetriedStopUnmapsEachBufferOnce)
{
    KindRequest fe(FE_FIRST, 64, 48, 9);
    ASSERT_EQ(Start(fe.Cfg()), 1);
    uvo_emu_fail_call(UVO_EMU_UNMAP_BUF, 1, 1, 0);
    EXPECT_NE(FyroStop(1), 0);
    EXPECT_EQ(Stop(1), 0);
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_BUF, FE_FIRST.module), 2u) << "the refused unmap is retried";
    EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_UNMAP_ALGO_BUF, FE_FIRST.module), 1u);
    EXPECT_EQ(Logged("UnmapAlgoBuffer", "fyro failed to unmap algo buffer."), 0u);
    EXPECT_EQ(uvo_emu_powered(), 0);
}

} // namespace
