// Each kind's idle-wait timeout and its message. The kinds run side by side,
// which also shows that one kind's busy driver never holds up another's.
#include "kind_cases.h"
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Each kind gets two processors: one holds the driver with a slow request while the other waits
// behind it, gives up and logs. The main thread does the setup, then starts one thread per kind,
// which starts the slow request, waits until that is in the driver and only then sends the second.
// Each thread writes to its own Run, which the main thread checks after joining.
class KindIdleTimeoutTest : public ProcessorTest {};

TEST_F(KindIdleTimeoutTest, EveryKindTimesOutWithItsOwnMessage)
{
    // 4500 ms outlasts the 3000 ms idle wait, so the second request gives up with the slow one
    // still in the driver; -1 covers every module.
    uvo_emu_set_send_delay_us(-1, 4500 * 1000);
    struct Run {
        std::shared_ptr<FyroKindProcessor> slow;
        std::shared_ptr<FyroKindProcessor> waiting;
        std::atomic<bool> slowDone{false};
        // Both results start at the opposite of what is expected, so a request that never ran
        // fails the checks.
        int slowResult = -1;
        int waitingResult = 0;
        bool waitedForSlow = false;
        // Made before the threads start: the threads only run them.
        std::unique_ptr<TestRequest> slowReq;
        std::unique_ptr<TestRequest> waitingReq;
    };
    const auto &kinds = KindCases();
    // Sized up front because the atomic makes Run impossible to move, which growing the vector
    // would require.
    std::vector<Run> runs(kinds.size());
    for (size_t k = 0; k < kinds.size(); ++k) {
        const FyroAppCfg cfg = MakeAppCfg(kinds[k].flowType, kinds[k].appType);
        runs[k].slow = kinds[k].make(CoreFd(), 1, cfg);
        runs[k].waiting = kinds[k].make(CoreFd(), 2, cfg);
        runs[k].slowReq = std::make_unique<TestRequest>(cfg);
        runs[k].waitingReq = std::make_unique<TestRequest>(cfg);
        AddKindBuffers(kinds[k], *runs[k].slowReq);
        AddKindBuffers(kinds[k], *runs[k].waitingReq);
        for (auto *p : {runs[k].slow.get(), runs[k].waiting.get()}) {
            ASSERT_EQ(p->BufferInit(), 0);
            p->SetAlgoFuncs(KovanProcessAlgoCall, KovanProcessAlgoPackage);
        }
    }
    std::vector<std::thread> threads;
    for (size_t k = 0; k < kinds.size(); ++k) {
        threads.emplace_back([&, k] {
            Run &run = runs[k];
            std::thread slow([&] {
                run.slowResult = run.slow->ProcessRequest(run.slowReq->Get());
                run.slowDone.store(true);
            });
            // Not an ASSERT: returning here would destroy the joinable slow thread and terminate
            // the program.
            EXPECT_TRUE(WaitUntilInDriver(kinds[k].module));
            run.waitingResult = run.waiting->ProcessRequest(run.waitingReq->Get());
            // Must be read before the join, after which slowDone is true in any case.
            run.waitedForSlow = !run.slowDone.load();
            slow.join();
        });
    }
    for (auto &t : threads) {
        t.join();
    }
    EXPECT_GE(uvo_emu_max_concurrent_requests(), 2u) << "kinds were serialised with each other";
    for (size_t k = 0; k < kinds.size(); ++k) {
        SCOPED_TRACE(kinds[k].word);
        EXPECT_EQ(runs[k].slowResult, 0);
        EXPECT_EQ(runs[k].waitingResult, -1);
        EXPECT_TRUE(runs[k].waitedForSlow);
        EXPECT_EQ(CountFyroLogs(Logs(), "ProcessRequest", kinds[k].texts.idleTimeout, LogCapture::ERROR), 1u);
        // One send per kind: the timed-out request never reached the driver.
        EXPECT_EQ(uvo_emu_module_calls(UVO_EMU_SEND_REQ, kinds[k].module), 1u);
        EXPECT_EQ(runs[k].slow->BufferDeinit(), 0);
        EXPECT_EQ(runs[k].waiting->BufferDeinit(), 0);
    }
}

} // namespace
