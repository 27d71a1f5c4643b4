// The three lifecycle guarantees the entry points add on top of the instance
// table: a refused last stop changes nothing, a request that passed its
// instance check is always seen by a last stop, and no request reaches an
// instance before its FyroStart has returned.
#include "bounded_wait.h"
#include "fyro_host_env.h"
#include "kind_requests.h"
#include <atomic>
#include <thread>

namespace {

constexpr unsigned LONG_SEND_US = 300000;
constexpr int RACE_ROUNDS = 200;

using LifecycleRaceTest = FyroTest;

TEST_F(LifecycleRaceTest, ALastStopDuringARequestChangesNothing)
{
    KindRequest kind(fyro_client::FyroKinds()[0], 64, 48, 3);
    ASSERT_EQ(Start(kind.Cfg()), 1);
    uvo_emu_set_send_delay_us(-1, LONG_SEND_US);
    std::atomic<bool> inside{false};
    int result = -2;
    std::thread request([&] {
        FyroRequest req = kind.Request();
        inside = true;
        result = FyroProcess(1, &req);
    });
    ASSERT_TRUE(Eventually([&] { return inside && uvo_emu_calls(UVO_EMU_SEND_REQ) != 0; }));
    EXPECT_EQ(FyroStop(1), -1);
    EXPECT_EQ(Logged("FyroStop", "fyro stop failed, stop when processing.", FrameworkLog::ERROR), 1u);
    request.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(uvo_emu_powered(), 1);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_UNMAP_ALGO_BUF), 0u) << "the refused stop released nothing";

    // The instance still serves requests, and a later stop powers down.
    uvo_emu_set_send_delay_us(-1, 0);
    FyroRequest req = kind.Request();
    EXPECT_EQ(FyroProcess(1, &req), 0);
    EXPECT_EQ(Stop(1), 0);
    EXPECT_EQ(uvo_emu_powered(), 0);
}

// One thread sends requests to instance 1 without pause while another stops
// and restarts it. A request either is refused at its instance check or runs
// on a powered device: the driver never sees a request after a power-down.
TEST_F(LifecycleRaceTest, RequestsAreSeenByTheLastStop)
{
    KindRequest kind(fyro_client::FyroKinds()[4], 64, 48, 5);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        FyroRequest req = kind.Request();
        while (!stop) {
            FyroProcess(1, &req);
        }
    });
    for (int round = 0; round < RACE_ROUNDS; ++round) {
        ASSERT_EQ(FyroStart(&kind.Cfg()), 1);
        // Refused while a request is in flight.
        ASSERT_TRUE(StopWithinBound(1)) << "round " << round;
    }
    stop = true;
    sender.join();
    EXPECT_EQ(Logged("SendRequest", "fyro failed to send drv request"), 0u);
    EXPECT_EQ(Logged("ProcessRequest", "not map buffer before request"), 0u);
    EXPECT_EQ(uvo_emu_powered(), 0);
}

// Requests for an id whose FyroStart is still setting it up are refused at the
// instance check; they never reach a processor without its buffers or entry
// points.
TEST_F(LifecycleRaceTest, NoRequestReachesAnInstanceBeingStarted)
{
    KindRequest kind(fyro_client::FyroKinds()[0], 64, 48, 9);
    std::atomic<bool> stop{false};
    std::atomic<int> succeeded{0};
    std::thread sender([&] {
        FyroRequest req = kind.Request();
        while (!stop) {
            succeeded += FyroProcess(1, &req) == 0;
            FyroStop(1); // a stop of an instance being started is refused too
        }
    });
    for (int round = 0; round < RACE_ROUNDS; ++round) {
        int id = FyroStart(&kind.Cfg());
        // Refused while a request is in flight; -1 also once the sender stopped it.
        for (int tries = 0; id > 0 && tries < 100 && FyroStop(id) != 0; ++tries) {
            std::this_thread::yield();
        }
    }
    stop = true;
    sender.join();
    for (int id = 1; id <= FYRO_MAX_USER; ++id) {
        FyroStop(id);
    }
    EXPECT_EQ(Logged("ProcessRequest", "not map buffer before request"), 0u);
    EXPECT_EQ(Logged("SendRequest", "fyro failed to send drv request"), 0u);
    EXPECT_EQ(Logged("FyroStop", "fyro stop failed BufferDeinit."), 0u);
    EXPECT_EQ(uvo_emu_overlaps(), 0u);
}

} // namespace
