// The one way the power count reaches 0 with requests in flight: the last
// instance is stopped while its request runs, during the buffer set-up of
// another start, and that start then fails. The device must stay open until
// the request returns, and a start in between takes it over.
#include "fyro_host_env.h"
#include "kind_requests.h"
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

constexpr unsigned LONG_SEND_US = 400000;

// Holds the first thread that logs the buffer set-up's size query until released.
class SetUpGate {
public:
    SetUpGate()
    {
        FrameworkLog::Get().SetObserver([this](const CapturedLog &record) {
            if (record.message.find("uvo_fyro:GetAlgoMem:") == std::string::npos) {
                return;
            }
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_used) {
                return;
            }
            m_used = m_held = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_held; });
        });
    }
    ~SetUpGate()
    {
        Release();
        FrameworkLog::Get().SetObserver(nullptr);
    }
    void WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_used = false;
    bool m_held = false;
};

class DeferredPowerDownTest : public FyroTest {
protected:
    // Leaves a request of the stopped instance 1 in the driver and the power
    // count at 0: instance 1 runs a long request, a start of instance 2 is held
    // in its buffer set-up while instance 1 is stopped, then fails.
    void ReachZeroWithARequestInFlight()
    {
        ASSERT_EQ(FyroStart(&m_mt.Cfg()), 1);
        uvo_emu_set_send_delay_us(-1, LONG_SEND_US);
        m_request = std::async(std::launch::async, [this] {
            FyroRequest req = m_mt.Request();
            return FyroProcess(1, &req);
        });
        while (uvo_emu_calls(UVO_EMU_SEND_REQ) == 0) {
            std::this_thread::yield();
        }
        SetUpGate gate;
        uvo_emu_fail_call(UVO_EMU_MAP_ALGO_BUF, 1, 1, 0);
        std::future<int> start = std::async(std::launch::async, [this] { return FyroStart(&m_gr.Cfg()); });
        gate.WaitUntilHeld();
        ASSERT_EQ(FyroStop(1), 0) << "not the last instance: the held start counts";
        gate.Release();
        ASSERT_EQ(start.get(), -1);
    }

    KindRequest m_mt{fyro_client::FyroKinds()[0], 64, 48, 1};
    KindRequest m_gr{fyro_client::FyroKinds()[4], 64, 48, 2};
    std::future<int> m_request;
};

TEST_F(DeferredPowerDownTest, TheLastRequestPowersDown)
{
    ReachZeroWithARequestInFlight();
    EXPECT_EQ(uvo_emu_powered(), 1) << "powered down under a request in the driver";
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_DOWN), 0u);
    m_request.get();
    EXPECT_EQ(uvo_emu_powered(), 0);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_DOWN), 1u);
    // Closed again: the next start opens and powers the device afresh.
    uvo_emu_set_send_delay_us(-1, 0);
    EXPECT_EQ(Start(m_gr.Cfg()), 1);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_UP), 2u);
}

TEST_F(DeferredPowerDownTest, AStartInBetweenTakesTheDeviceOver)
{
    ReachZeroWithARequestInFlight();
    EXPECT_EQ(Start(m_gr.Cfg()), 1);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_OPEN_CORE), 1u) << "the open device is reused";
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_UP), 1u);
    m_request.get();
    EXPECT_EQ(uvo_emu_powered(), 1) << "the new instance holds the device";
    uvo_emu_set_send_delay_us(-1, 0);
    FyroRequest req = m_gr.Request();
    EXPECT_EQ(FyroProcess(1, &req), 0);
    EXPECT_EQ(Stop(1), 0);
    EXPECT_EQ(uvo_emu_powered(), 0);
}

} // namespace
