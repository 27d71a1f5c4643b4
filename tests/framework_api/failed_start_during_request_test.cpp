// A start whose buffer set-up fails while the only other instance's request
// runs, and a stop of that instance tried meanwhile: the stop waits for its
// request (it is refused), so the failed start never brings the power count
// to 0 under a request, and the device stays with the running instance.
#include "bounded_wait.h"
#include "fyro_host_env.h"
#include "kind_requests.h"
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

constexpr unsigned LONG_SEND_US = 400000;
constexpr auto GATE_LIMIT = std::chrono::seconds(10);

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
            m_changed.wait_for(lock, GATE_LIMIT, [this] { return !m_held; });
        });
    }
    ~SetUpGate()
    {
        Release();
        FrameworkLog::Get().SetObserver(nullptr);
    }
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, GATE_LIMIT, [this] { return m_held; });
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

class FailedStartDuringRequestTest : public FyroTest {
protected:
    // Instance 1 runs a long request; a start of instance 2 is held in its
    // buffer set-up while instance 1 is stopped, and then fails.
    void FailAStartDuringARequest()
    {
        ASSERT_EQ(Start(m_mt.Cfg()), 1);
        uvo_emu_set_send_delay_us(-1, LONG_SEND_US);
        m_request = std::async(std::launch::async, [this] {
            FyroRequest req = m_mt.Request();
            return FyroProcess(1, &req);
        });
        ASSERT_TRUE(Eventually([] { return uvo_emu_calls(UVO_EMU_SEND_REQ) == 1; }));
        SetUpGate gate;
        uvo_emu_fail_call(UVO_EMU_MAP_ALGO_BUF, 1, 1, 0);
        std::future<int> start = std::async(std::launch::async, [this] { return FyroStart(&m_gr.Cfg()); });
        ASSERT_TRUE(gate.WaitUntilHeld());
        EXPECT_EQ(FyroStop(1), -1) << "instance 1's own request is in flight";
        gate.Release();
        ASSERT_EQ(start.get(), -1);
    }

    KindRequest m_mt{fyro_client::FyroKinds()[0], 64, 48, 1};
    KindRequest m_gr{fyro_client::FyroKinds()[4], 64, 48, 2};
    std::future<int> m_request;
};

TEST_F(FailedStartDuringRequestTest, TheRunningInstanceKeepsTheDevice)
{
    FailAStartDuringARequest();
    EXPECT_EQ(uvo_emu_powered(), 1);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_DOWN), 0u);
    EXPECT_EQ(m_request.get(), 0);
    EXPECT_EQ(uvo_emu_powered(), 1) << "instance 1 still holds the device";
    // Once its request has returned, the stop releases it and powers down.
    EXPECT_EQ(Stop(1), 0);
    EXPECT_EQ(uvo_emu_powered(), 0);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_DOWN), 1u);
}

TEST_F(FailedStartDuringRequestTest, AStartInBetweenSharesTheOpenDevice)
{
    FailAStartDuringARequest();
    EXPECT_EQ(Start(m_gr.Cfg()), 2);
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_OPEN_CORE), 1u) << "the open device is shared";
    EXPECT_EQ(uvo_emu_calls(UVO_EMU_POWER_UP), 1u);
    EXPECT_EQ(m_request.get(), 0);
    uvo_emu_set_send_delay_us(-1, 0);
    FyroRequest req = m_gr.Request();
    EXPECT_EQ(FyroProcess(2, &req), 0);
    EXPECT_EQ(Stop(1), 0);
    EXPECT_EQ(Stop(2), 0);
    EXPECT_EQ(uvo_emu_powered(), 0);
}

} // namespace
